#pragma once
// Running a command line through sh, as a user would paste it.

#include <string>

namespace dithora::test {

struct ShellResult {
    std::string Output; // standard output
    bool Ok = false;    // ended with status 0
};

ShellResult RunInShell(const std::string& command);

} // namespace dithora::test
