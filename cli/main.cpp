// dithora-convert: the command-line twin of the desktop program.

#include "cli/driver.h"
#include "cli/options.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace dithora::cli;
    // A file size limit must fail the write (and be reported) rather than end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::ios::sync_with_stdio(false);

    const std::vector<std::string> given(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto expanded =
        ExpandArgumentFiles(given, [](const std::string& name) -> std::optional<std::string> {
            std::ifstream in(name, std::ios::binary);
            if (!in) {
                return std::nullopt;
            }
            std::ostringstream text;
            text << in.rdbuf();
            if (in.bad()) {
                return std::nullopt;
            }
            return text.str();
        });
    if (const auto* usage = std::get_if<UsageError>(&expanded)) {
        std::cerr << UsageMessage(usage->Message) << std::flush;
        return ExitUsage;
    }
    const auto& args = std::get<std::vector<std::string>>(expanded);
    const ParseResult parsed = ParseArguments(args);
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        std::cerr << UsageMessage(usage->Message) << std::flush;
        return ExitUsage;
    }
    const auto& options = std::get<Options>(parsed);
    if (options.Help) {
        std::cout << HelpText() << std::flush;
        return std::cout ? ExitSuccess : ExitFailure;
    }
    if (options.Version) {
        std::cout << VersionText() << std::flush;
        return std::cout ? ExitSuccess : ExitFailure;
    }
    DriverStreams streams{std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1};
    return RunConverter(options, streams);
}
