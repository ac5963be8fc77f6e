// dithora-convert: the command-line twin of the desktop program.

#include "cli/driver.h"
#include "cli/file_output.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/output_stream.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace dithora::cli;
    // A file size limit must fail the write (and be reported) rather than end the process.
    std::signal(SIGXFSZ, SIG_IGN);

    StdioOutput out(stdout);
    StdioOutput err(stderr);
    // Flush runs even after a failed Write, and both must succeed: buffered text may meet a full
    // disk only when it is flushed.
    const auto printed = [](OutputStream& stream, const std::string& text) {
        const bool written = stream.Write(text);
        return stream.Flush() && written;
    };
    // argc may be 0 when a program is started without even its own name; the range is then empty
    // instead of starting past its end.
    const std::vector<std::string> given(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto readArgumentFile = [](const std::string& path) -> std::optional<std::string> {
        auto head = ReadFileHead(path, MaxArgumentBytes);
        return head ? std::optional(std::move(head->Bytes)) : std::nullopt;
    };
    const auto expanded = ExpandArgumentFiles(given, readArgumentFile);
    // Argument files are expanded before parsing, so an option read from a file is treated just
    // like one typed on the command line.
    if (const auto* usage = std::get_if<UsageError>(&expanded)) {
        printed(err, UsageMessage(usage->Message));
        return ExitUsage;
    }
    const auto& args = std::get<std::vector<std::string>>(expanded);
    const ParseResult parsed = ParseArguments(args);
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        printed(err, UsageMessage(usage->Message));
        return ExitUsage;
    }
    const auto& options = std::get<Options>(parsed);
    if (options.Help) {
        // Help that was asked for goes to standard output, and failing to print it is a failure of
        // the run. Usage errors go to standard error.
        return printed(out, HelpText()) ? ExitSuccess : ExitFailure;
    }
    if (options.Version) {
        return printed(out, VersionText()) ? ExitSuccess : ExitFailure;
    }
    DriverStreams streams{out, err, ::isatty(STDERR_FILENO) == 1};
    return RunConverter(options, streams);
}
