#include "cli/driver.h"

#include "file_writing/escape.h"
#include "cli/file_output.h"
#include "cli/open_files.h"
#include "cli/job_plan.h"
#include "cli/ordered_pool.h"
#include "cli/picture_job.h"
#include "core/conversion_state.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <new>
#include <system_error>
#include <thread>

namespace dithora::cli {

namespace {

// Batches longer than this show a progress line on a terminal, unless --quiet.
constexpr std::size_t ProgressThreshold = 3;

// Writes bytes to standard output; the error text on failure.
std::optional<std::string> WriteToStandardOutput(std::string_view bytes, DriverStreams& streams) {
    const bool written = streams.Out.Write(bytes);
    if (!streams.Out.Flush() || !written) {
        return WritingErrorPrefix + Shown(std::string(StandardStream));
    }
    return std::nullopt;
}

// Threads converting a batch: one a core, a few at most since the disk soon sets the pace; none (the
// reporting thread converts) for a single input.
std::size_t WorkerThreads(std::size_t jobCount, std::size_t mostThreads) {
    if (jobCount <= 1) {
        return 0;
    }
    const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
    const std::size_t threads = std::min({cores, mostThreads, jobCount});
    return threads > 1 ? threads : 0;
}

// Pictures whose files a batch may hold open at once, within the process's limit on open files: each
// output holds three until it is committed (its folder, its new file and the file it replaces), and
// making a picture takes up to three more for a moment (its input, the folders on the way to an
// output).
std::size_t PicturesOpenAtOnce(std::size_t outputsAPicture) {
    const std::size_t free = DescriptorsFree();
    return free == std::numeric_limits<std::size_t>::max() ? free : free / (3 * outputsAPicture + 3);
}

// Takes the outcomes of a batch's jobs in input order, commits them a chunk at a time and reports
// each once its outputs are on the disk. On a terminal, a long batch shows which input it waits for
// on a progress line that each message replaces.
class BatchReport {
public:
    // closeInTurn: the files a commit replaced are closed before the next picture is made, rather than
    // on a thread of their own beside it.
    BatchReport(const std::vector<Job>& jobs, DriverStreams& streams, bool quiet, bool closeInTurn)
        : jobs_(jobs), streams_(streams),
          progress_(streams.ErrIsTerminal && !quiet && jobs.size() > ProgressThreshold), closeInTurn_(closeInTurn) {}
    ~BatchReport() {
        ClearProgress();
        if (closer_.joinable()) {
            closer_.join();
        }
    }
    BatchReport(const BatchReport&) = delete;
    BatchReport& operator=(const BatchReport&) = delete;

    std::size_t Failed() const { return failed_; }
    int Status() const { return status_; }
    bool Empty() const { return waiting_.empty(); }
    std::size_t Size() const { return waiting_.size(); }
    std::chrono::steady_clock::time_point FirstAdded() const { return firstAdded_; }

    // Takes the next job's outcome. Standard output is written at once, in order, before the job's
    // files are committed, so that a failing write leaves no fresh file for a build to take as done.
    void Add(JobOutcome outcome) {
        if (waiting_.empty()) {
            firstAdded_ = std::chrono::steady_clock::now();
        }
        if (!outcome.Problem && outcome.ForStandardOutput) {
            if (const auto failure = WriteToStandardOutput(*outcome.ForStandardOutput, streams_)) {
                outcome = JobOutcome::Failure(*failure);
            }
        }
        waiting_.push_back(std::move(outcome));
    }

    // Commits the outcomes taken so far, then reports each in order.
    void Commit() {
        std::vector<OutputGroup*> groups;
        for (JobOutcome& outcome : waiting_) {
            if (!outcome.Problem) {
                groups.push_back(&outcome.Outputs);
            }
        }
        std::vector<std::optional<std::string>> failures;
        ReplacedFiles replaced;
        try {
            failures = OutputGroup::CommitEach(groups, replaced);
        } catch (const std::bad_alloc&) {
            failures.assign(groups.size(), std::nullopt);
            Fail(OutOfMemoryText);
        } catch (const std::exception& error) {
            failures.assign(groups.size(), std::nullopt);
            Fail(error.what());
        }
        std::size_t group = 0;
        for (JobOutcome& outcome : waiting_) {
            if (!outcome.Problem) {
                if (const std::optional<std::string>& failure = failures[group++]) {
                    outcome.Problem = JobProblem{outcome.CommitFailureAbout.empty()
                                                     ? *failure
                                                     : AboutOutput(outcome.CommitFailureAbout, *failure)};
                }
            }
            ShowProgress(reported_);
            if (outcome.Problem) {
                Line(outcome.Problem->Line);
                ++failed_;
                // A usage problem of one input outweighs a failure of another.
                status_ = std::max(status_, outcome.Problem->Status);
            } else if (!outcome.SuccessLine.empty()) {
                Line(outcome.SuccessLine);
            }
            ++reported_;
        }
        waiting_.clear();
        CloseLater(std::move(replaced));
    }

    // The progress line of the next job to be reported.
    void ShowNext() {
        if (reported_ < jobs_.size()) {
            ShowProgress(reported_);
        }
    }

    // A message line, in place of the progress line.
    void Line(const std::string& text) {
        ClearProgress();
        streams_.Err.Write(text + '\n');
        streams_.Err.Flush();
    }

private:
    // Shows the progress line of the job at index, unless it is showing already.
    void ShowProgress(std::size_t index) {
        if (progress_ && !(showing_ && shownIndex_ == index)) {
            streams_.Err.Write("\r[" + std::to_string(index + 1) + "/" + std::to_string(jobs_.size()) + "] " +
                               Escaped(jobs_[index].Input) + "\033[K");
            streams_.Err.Flush();
            showing_ = true;
            shownIndex_ = index;
        }
    }

    void ClearProgress() {
        if (showing_) {
            streams_.Err.Write("\r\033[K");
            streams_.Err.Flush();
            showing_ = false;
        }
    }

    // Closes the files a commit replaced on a thread of their own while the next chunk is made and
    // committed: the last close of a replaced file frees its blocks, which costs more than writing its
    // replacement. After the last chunk there is nothing to overlap with, and they close here.
    void CloseLater(ReplacedFiles files) {
        if (closer_.joinable()) {
            closer_.join();
        }
        if (reported_ == jobs_.size() || closeInTurn_) {
            files.Close();
            return;
        }
        if (files.Size() == 0) {
            return;
        }
        try {
            closer_ = std::thread([files = std::move(files)]() mutable { files.Close(); });
        } catch (const std::system_error&) {
            // No thread: they close here.
        }
    }

    // Every waiting outcome not failed yet fails with text, nothing committed.
    void Fail(const std::string& text) {
        for (std::size_t i = 0; i < waiting_.size(); ++i) {
            if (!waiting_[i].Problem) {
                waiting_[i].Problem = JobProblem{AboutInput(jobs_[reported_ + i].Input, text)};
            }
        }
    }

    const std::vector<Job>& jobs_;
    DriverStreams& streams_;
    std::vector<JobOutcome> waiting_; // the outcomes of jobs reported_, reported_ + 1, ...
    std::chrono::steady_clock::time_point firstAdded_;
    std::size_t reported_ = 0;
    std::size_t failed_ = 0;
    int status_ = ExitSuccess;
    const bool progress_;
    const bool closeInTurn_;
    bool showing_ = false;
    std::size_t shownIndex_ = 0;
    std::thread closer_;
};

} // namespace

std::string BatchSummary(std::size_t done, std::size_t failed, bool unpacked) {
    return std::to_string(done) + (done == 1 ? " picture " : " pictures ") +
           (unpacked ? "unpacked" : "exported") + ", " + std::to_string(failed) + " failed";
}

int RunConverter(const Options& options, DriverStreams& streams, const BatchSettings& batch) {
    auto planned = PlanJobs(options);
    if (const auto* reason = std::get_if<std::string>(&planned)) {
        streams.Err.Write(UsageMessage(*reason));
        streams.Err.Flush();
        return ExitUsage;
    }
    const auto& jobs = std::get<std::vector<Job>>(planned);

    // Streams are read one after another in input order, as the one-at-a-time run reads them, each
    // once the messages before it are out.
    const bool readsStreams =
        std::any_of(jobs.begin(), jobs.end(), [](const Job& job) { return job.StreamInput; });
    // A chunk being committed, the next one being made and the files of the last one being closed; one
    // picture is its own chunk, without asking the system for its limit on open files. Where not even
    // three pictures' files fit under that limit, the pictures are taken one at a time.
    const std::size_t atOnce = jobs.size() <= 1 ? 1 : PicturesOpenAtOnce(options.Preview ? 2 : 1);
    const bool oneAtATime = atOnce < 3;
    const std::size_t threads = readsStreams || oneAtATime ? 0 : WorkerThreads(jobs.size(), batch.MostThreads);
    const std::size_t perCommit = std::max<std::size_t>(std::min(batch.PicturesPerCommit, atOnce / 3), 1);
    const FlushTiming flush = batch.FlushWhenWritten ? FlushTiming::OnPrepare : FlushTiming::OnCommit;

    BatchReport report(jobs, streams, options.Quiet, oneAtATime);
    std::vector<TConversionState> conversions(std::max<std::size_t>(threads, 1));
    // As many made ahead as one commit takes, so the workers make the next chunk during a commit.
    OrderedPool<JobOutcome> pool(jobs.size(), threads, perCommit, [&](std::size_t index, std::size_t worker) {
        return RunJob(options, jobs[index], conversions[worker], flush);
    });
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // A chunk is committed before a stream is read, and once its first picture has waited long
        // enough for the next.
        if (jobs[i].StreamInput && !report.Empty()) {
            report.Commit();
        }
        if (!report.Empty()) {
            const auto deadline = report.FirstAdded() + batch.LongestCommitDelay;
            if (std::chrono::steady_clock::now() >= deadline || !pool.WaitNext(deadline)) {
                report.Commit();
            }
        }
        if (report.Empty()) {
            report.ShowNext();
        }
        report.Add(pool.TakeNext());
        if (report.Size() >= perCommit) {
            report.Commit();
        }
    }
    report.Commit();
    if (jobs.size() > 1 && !options.Quiet) {
        report.Line(BatchSummary(jobs.size() - report.Failed(), report.Failed(), options.Unpack));
    }
    return report.Status();
}

} // namespace dithora::cli
