#pragma once
// Runs one command line of dithora-convert: the conversion of every input with the same code as the
// desktop program (admission, the conversion, the export command), or the reverse conversion.

#include "cli/options.h"

#include <ostream>

namespace dithora::cli {

enum ExitStatus : int { ExitSuccess = 0, ExitFailure = 1, ExitUsage = 2 };

struct DriverStreams {
    std::ostream& Out;          // standard output: exports to "-"
    std::ostream& Err;          // messages
    bool ErrIsTerminal = false; // a progress line for long batches
};

// Converts (or unpacks) every input. Returns ExitUsage for a command line that only the file system
// shows to be wrong (several inputs but no output folder, two inputs writing one output), after
// printing the one-line reason; ExitFailure when any input or output failed, after its message.
int RunConverter(const Options& options, DriverStreams& streams);

// The line that ends a batch of several inputs, unless --quiet: "12 pictures exported, 1 failed".
std::string BatchSummary(std::size_t done, std::size_t failed, bool unpacked);

// What a usage error prints: the reason, then where to find the usage.
std::string UsageMessage(const std::string& reason);

} // namespace dithora::cli
