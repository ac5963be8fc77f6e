/*
 * Runs a command through popen and collects its standard output until the end, then its exit
 * status.
 */
#include "tests/support/shell.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace dithora::test {

ShellResult RunInShell(const std::string& command) {
    ShellResult result;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "popen failed: " << command;
        return result;
    }
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.Output.append(buffer, got);
    }
    // pclose waits for the command and returns its wait status, which is zero only for a normal
    // exit with code 0.
    result.Ok = ::pclose(pipe) == 0;
    return result;
}

} // namespace dithora::test
