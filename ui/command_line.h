#pragma once
// The desktop program's own command line: dithora [--help | --version] [PICTURE]. Read twice: once
// before the toolkit starts, so --help and --version need no display, and once on what the toolkit
// leaves after taking its own options (-platform, -style, ...).

#include <optional>
#include <string>
#include <vector>

namespace dithora {

struct ProgramArguments {
    bool Help = false;
    bool Version = false;
    // The picture to open after the start-up picture, as File, Open... would.
    std::optional<std::string> Picture;
    // A usage error's text; empty when the arguments are good.
    std::string Error;
};

// args without the program name. "--" ends the options; every later argument is a file name.
ProgramArguments ParseProgramArguments(const std::vector<std::string>& args);

std::string ProgramHelpText();
std::string ProgramVersionText();

// Exit status for bad usage; 0 and 1 are RunProgram's.
inline constexpr int ExitProgramUsage = 2;

} // namespace dithora
