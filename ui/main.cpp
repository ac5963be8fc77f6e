// The desktop program's entry: its command line, the three windows and the message loop.
//
// DITHORA_EXIT_AFTER_SHOW, for the start-up benchmark only, makes it quit as soon as the main window
// has been shown.

#include "platform/widgets/application.h"
#include "ui/command_line.h"
#include "ui/mainwin.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace dithora;
    // --help and --version are answered before the toolkit starts, so they need no display.
    const std::vector<std::string> given(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ProgramArguments early = ParseProgramArguments(given);
    if (early.Help) {
        std::cout << ProgramHelpText() << std::flush;
        return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    if (early.Version) {
        std::cout << ProgramVersionText() << std::flush;
        return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
    }

    TApplication application(argc, argv);
    // What the toolkit left after taking its own options is ours.
    const ProgramArguments arguments = ParseProgramArguments(application.Arguments());
    if (!arguments.Error.empty()) {
        std::cerr << "dithora: " << arguments.Error << "\nTry 'dithora --help'.\n" << std::flush;
        return ExitProgramUsage;
    }
    application.QuitAfterFirstShow = std::getenv("DITHORA_EXIT_AFTER_SHOW") != nullptr;
    return RunProgram(application, arguments.Picture);
}
