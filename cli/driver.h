#pragma once
// Runs one command line of dithora-convert: its jobs planned (job_plan.h), each input converted or
// unpacked (picture_job.h) on a few threads, the outputs committed in chunks and the messages printed
// in input order.

#include "cli/messages.h"
#include "cli/options.h"
#include "cli/output_stream.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace dithora::cli {

struct DriverStreams {
    OutputStream& Out;          // standard output: exports to "-"
    OutputStream& Err;          // messages
    bool ErrIsTerminal = false; // a progress line for long batches
};

// How a batch is run; what it writes and prints is the same whatever these are. The defaults suit any
// batch; OneAtATime (no threads, a commit a picture, each file flushed as it is written) is the plain
// way, kept to measure and to test the defaults against.
struct BatchSettings {
    // Threads converting at most, one a core; with 1, or a single input, the calling thread converts.
    std::size_t MostThreads = 4;
    // Pictures committed at once: their files flushed together, each of their folders synced once.
    // Enough to spread the disk's waits thinly; few enough that open files and memory stay small and
    // messages come soon.
    std::size_t PicturesPerCommit = 64;
    // A chunk is committed early once its first picture has waited this long.
    std::chrono::milliseconds LongestCommitDelay{200};
    // Each file flushed to the disk as soon as it is written, rather than by its chunk's commit.
    bool FlushWhenWritten = false;
};
inline constexpr BatchSettings OneAtATime{1, 1, std::chrono::milliseconds{0}, true};

// Converts (or unpacks) every input. Returns ExitUsage for a command line that only the file system
// shows to be wrong (several inputs but no output folder, two inputs writing one output), after
// printing the one-line reason; ExitFailure when any input or output failed, after its message.
// Messages come in input order, each once its picture's outputs are on the disk.
int RunConverter(const Options& options, DriverStreams& streams, const BatchSettings& batch = {});

// The line that ends a batch of several inputs, unless --quiet: "12 pictures exported, 1 failed".
std::string BatchSummary(std::size_t done, std::size_t failed, bool unpacked);

} // namespace dithora::cli
