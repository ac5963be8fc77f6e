#pragma once
// One input from its file to the bytes of its outputs: loaded, placed (--crop, --fit), converted with
// the same code as the desktop program (admission, the conversion, the export command), checked
// (--verify), and its outputs made ready; or, with --unpack, an export read back into a picture.
// Nothing is replaced on the disk and nothing is printed here: the batch commits the outputs and
// reports the lines, in input order.

#include "cli/file_output.h"
#include "cli/job_plan.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "core/conversion_state.h"

#include <optional>
#include <string>

namespace dithora::cli {

// A line to report about one job, and the exit status it gives.
struct JobProblem {
    std::string Line;
    int Status = ExitFailure;
};

// What a job leaves to be done in input order: outputs made ready, bytes for standard output, and the
// line to report once they are committed.
struct JobOutcome {
    std::optional<JobProblem> Problem; // reported instead of committing anything
    OutputGroup Outputs;
    std::optional<std::string> ForStandardOutput;
    std::string SuccessLine;        // empty with --quiet
    std::string CommitFailureAbout; // a name that a commit's failure message must show, if any

    static JobOutcome Failure(std::string line, int status = ExitFailure);
};

// Converts or unpacks the job's input; never throws, a failure is the outcome's problem. state is the
// conversion of the calling worker: each picture admitted into it replaces the last and reuses its
// level buffer, so a batch does not give memory back and fault it in again a picture.
JobOutcome RunJob(const Options& options, const Job& job, TConversionState& state, FlushTiming flush);

} // namespace dithora::cli
