// The desktop program's entry: its command line, the three windows and the message loop.
//
// DITHORA_EXIT_AFTER_SHOW, for the start-up benchmark only, makes it quit as soon as the main window
// has been shown.

#include "platform/application.h"
#include "ui/command_line.h"
#include "ui/mainwin.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The whole of text on stream, flushed; false if any of it could not be written. C streams, not
// iostreams: <iostream>'s static set-up of the standard streams costs every start.
bool WriteAll(std::FILE* stream, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

} // namespace

int main(int argc, char** argv) {
    using namespace dithora;
    // --help and --version are answered before the toolkit starts, so they need no display.
    const std::vector<std::string> given(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ProgramArguments early = ParseProgramArguments(given);
    if (early.Help) {
        return WriteAll(stdout, ProgramHelpText()) ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    if (early.Version) {
        return WriteAll(stdout, ProgramVersionText()) ? EXIT_SUCCESS : EXIT_FAILURE;
    }

    TApplication application(argc, argv);
    // What the toolkit left after taking its own options is ours.
    const ProgramArguments arguments = ParseProgramArguments(application.Arguments());
    if (!arguments.Error.empty()) {
        WriteAll(stderr, "dithora: " + arguments.Error + "\nTry 'dithora --help'.\n");
        return ExitProgramUsage;
    }
    application.QuitAfterFirstShow = std::getenv("DITHORA_EXIT_AFTER_SHOW") != nullptr;
    return RunProgram(application, arguments.Picture);
}
