#pragma once
// Running a program to its end, for the whole-process benchmarks: its exit status, and separately its
// peak memory. The kernel counts the memory a process had before it started another program in the
// new program's peak, so a peak is measured under GNU time (a small process) rather than taken from
// a child of the benchmark.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace dithora::bench {

// The exit status, or -1 when it could not start or was killed by a signal.
inline int RunProcess(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int result = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            result = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

// The maximum resident set of one run, in KiB, from GNU time; 0 if it can't be measured.
inline long PeakKiB(const std::vector<std::string>& arguments, const std::string& scratchFile) {
    std::vector<std::string> timed{"/usr/bin/time", "-f", "%M", "-o", scratchFile};
    timed.insert(timed.end(), arguments.begin(), arguments.end());
    if (RunProcess(timed) != 0) {
        return 0;
    }
    std::ifstream in(scratchFile);
    long kib = 0;
    in >> kib;
    return kib;
}

} // namespace dithora::bench
