#pragma once
// What a command line asks for, input by input, settled before any picture is read: the file each
// input is written to and in which form. The rules that only the file system can check are checked
// here: an output folder for several inputs, and no two outputs (nor an output and an input) that are
// one file.

#include "cli/options.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dithora::cli {

struct Job {
    std::string Input;                  // as given; StandardStream is standard input
    std::string Output;                 // StandardStream (standard output) or an absolute path
    std::optional<std::string> Preview; // --preview, as an absolute path
    OutputFormat Format = OutputFormat::Asm;
    PictureFileType PictureType = PictureFileType::Png; // --unpack only
    // Standard input, a pipe, a device or a socket: read as it comes, perhaps waiting for a writer
    // that waits for the messages before it.
    bool StreamInput = false;
    // --join: every input, this job's first, read in order into this one job's output.
    std::vector<std::string> Joined;

    bool ToStandardOutput() const { return Output == StandardStream; }
};

// The jobs of the command line in input order, or the one-line reason of the usage error that the
// file system reveals.
std::variant<std::vector<Job>, std::string> PlanJobs(const Options& options);

} // namespace dithora::cli
