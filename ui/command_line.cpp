/*
 * Sorts the program's arguments into flags, one picture name and an error text, and supplies the
 * help and version texts. Parsing goes on after an error, so Help and Version are still set by a
 * later argument, and the caller decides what comes first.
 */
#include "ui/command_line.h"

#include "file_writing/escape.h"

namespace dithora {

ProgramArguments ParseProgramArguments(const std::vector<std::string>& args) {
    ProgramArguments parsed;
    bool optionsEnded = false;
    std::vector<std::string> pictures;
    for (const std::string& arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            parsed.Help = true;
        } else if (!optionsEnded && arg == "--version") {
            parsed.Version = true;
        } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            // The first bad argument is the one reported.
            if (parsed.Error.empty()) {
                parsed.Error = "unknown option '" + Escaped(arg) + "'";
            }
        } else {
            // A lone "-" and an empty argument also land here, since an option needs a second
            // character.
            pictures.push_back(arg);
        }
    }
    // Counted after the loop, so an unknown option found earlier keeps its place as the error; the
    // first picture is stored even then.
    if (pictures.size() > 1 && parsed.Error.empty()) {
        parsed.Error = "one picture at most, got " + std::to_string(pictures.size());
    }
    if (!pictures.empty()) {
        parsed.Picture = pictures.front();
    }
    return parsed;
}

std::string ProgramHelpText() {
    return R"(Usage: dithora [PICTURE]
       dithora --help | --version
Starts the desktop program with its start-up picture; PICTURE, when given, then opens as
File, Open... would open it.

  -h, --help     this text
      --version  the program's version

The toolkit's own options (-platform NAME, -style NAME, ...) are taken as well.
Exit status: 0 after a normal run, 1 when the program could not start, 2 bad usage.
)";
}

std::string ProgramVersionText() {
    return std::string("dithora ") + DITHORA_VERSION + "\n";
}

} // namespace dithora
