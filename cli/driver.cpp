#include "cli/driver.h"

#include "cli/escape.h"
#include "cli/file_output.h"
#include "cli/layer_check.h"
#include "cli/ordered_pool.h"
#include "cli/picture_io.h"
#include "core/conversion_state.h"
#include "core/picture_placement.h"
#include "export/c_writer.h"
#include "export/export_command.h"
#include "export/export_texts.h"
#include "export/layer_reader.h"
#include "export/layers.h"
#include "pictures/picture_loader.h"
#include "pictures/vcl_errors.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <map>
#include <new>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <tuple>

namespace dithora::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* StandardOutput = "-";
constexpr const char* StandardInput = "-";
constexpr const char* StandardOutputName = "<standard output>";
constexpr const char* OutOfMemoryText = "Out of memory! Cannot load image!";
// Batches longer than this show a progress line on a terminal, unless --quiet.
constexpr std::size_t ProgressThreshold = 3;

struct Job {
    std::string Input;
    std::string Output; // "-" or an absolute path
    OutputFormat Format = OutputFormat::Asm;
    PictureFileType PictureType = PictureFileType::Png; // --unpack only
    // Standard input, a pipe, a device or a socket: read as it comes, perhaps waiting for a writer
    // that waits for the messages before it.
    bool StreamInput = false;
};

bool IsStream(const std::string& input) {
    if (input == StandardInput) {
        return true;
    }
    std::error_code error;
    const fs::file_status status = fs::status(input, error);
    return fs::is_fifo(status) || fs::is_character_file(status) || fs::is_socket(status);
}

class Reporter {
public:
    Reporter(DriverStreams& streams, std::size_t jobCount, bool quiet)
        : streams_(streams), progress_(streams.ErrIsTerminal && !quiet && jobCount > ProgressThreshold),
          total_(jobCount) {}
    ~Reporter() { ClearProgress(); }
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    // Shows the progress line of the input at index, unless it is showing already.
    void Starting(std::size_t index, const std::string& input) {
        if (progress_ && !(showing_ && shownIndex_ == index)) {
            streams_.Err.Write("\r[" + std::to_string(index + 1) + "/" + std::to_string(total_) + "] " +
                               Escaped(input) + "\033[K");
            streams_.Err.Flush();
            showing_ = true;
            shownIndex_ = index;
        }
    }
    void Line(const std::string& text) {
        ClearProgress();
        streams_.Err.Write(text + '\n');
        streams_.Err.Flush();
    }

private:
    void ClearProgress() {
        if (showing_) {
            streams_.Err.Write("\r\033[K");
            streams_.Err.Flush();
            showing_ = false;
        }
    }
    DriverStreams& streams_;
    bool progress_;
    bool showing_ = false;
    std::size_t shownIndex_ = 0;
    std::size_t total_;
};

std::string Absolute(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// What a path writes or reads, for telling whether two paths are one file: the file's identity where
// its folder can be reached, else the absolute path's text.
struct FileKey {
    std::optional<FileIdentity> Identity;
    std::string Text;

    bool Stream() const { return Identity && Identity->Stream; }
    bool operator==(const FileKey& other) const {
        return Identity || other.Identity ? Identity == other.Identity : Text == other.Text;
    }
    // An order in which equal keys are neighbours: by identity where there is one, else by text.
    bool operator<(const FileKey& other) const {
        if (Identity.has_value() != other.Identity.has_value()) {
            return Identity.has_value();
        }
        if (Identity) {
            return std::tie(Identity->Device, Identity->Inode, Identity->Name, Identity->Stream) <
                   std::tie(other.Identity->Device, other.Identity->Inode, other.Identity->Name,
                            other.Identity->Stream);
        }
        return Text < other.Text;
    }
};

FileKey KeyOf(const std::string& path) {
    return {IdentityOf(path), Absolute(path)};
}

// The usage error for two outputs that are one file, or an output that is an input. Devices and pipes
// take any number of writes and replace nothing, so they never clash.
std::optional<std::string> FindClash(const Options& options, const std::vector<Job>& jobs) {
    struct Output {
        FileKey Key;
        const Job* Writer; // nothing: the preview
    };
    std::vector<Output> outputs;
    for (const Job& job : jobs) {
        if (job.Output != StandardOutput) {
            outputs.push_back({KeyOf(job.Output), &job});
        }
    }
    if (options.Preview) {
        outputs.push_back({KeyOf(Absolute(*options.Preview)), nullptr}); // the path it is written to
    }
    // Each key with the first output that has it, so that a batch's thousands of outputs are checked
    // in n log n; the first output in order to meet an earlier one is reported, with that earlier one.
    std::map<FileKey, std::size_t> first;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].Key.Stream()) {
            continue;
        }
        const auto [at, added] = first.emplace(outputs[i].Key, i);
        if (!added) {
            const std::size_t j = at->second;
            if (outputs[i].Writer == nullptr) {
                return "the preview and the output would be the same file: " + Escaped(*options.Preview);
            }
            return "inputs " + Escaped(outputs[j].Writer->Input) + " and " +
                   Escaped(outputs[i].Writer->Input) + " would both be written to " +
                   Escaped(outputs[i].Writer->Output);
        }
    }
    for (const std::string& input : options.Inputs) {
        if (input == StandardInput) {
            continue;
        }
        if (const auto at = first.find(KeyOf(input)); at != first.end()) {
            return std::string(outputs[at->second].Writer == nullptr ? "the preview" : "the output") +
                   " would replace the input " + Escaped(input);
        }
    }
    return std::nullopt;
}

// The jobs of this command line, or the usage error that the file system reveals.
std::variant<std::vector<Job>, std::string> PlanJobs(const Options& options) {
    const bool several = options.Inputs.size() > 1;
    const bool intoFolder = options.Output && *options.Output != StandardOutput && IsFolder(*options.Output);
    if (several && options.Output && !intoFolder) {
        return "with several inputs, --output must be an existing folder: " + Escaped(*options.Output);
    }
    std::vector<Job> jobs;
    for (const auto& input : options.Inputs) {
        Job job;
        job.Input = input;
        job.StreamInput = IsStream(input);
        std::string output;
        if (options.Output && !intoFolder) {
            output = *options.Output;
        } else {
            const fs::path folder = intoFolder ? fs::path(*options.Output) : fs::path(input).parent_path();
            std::string extension;
            if (options.Unpack) {
                extension = ".png";
            } else {
                const OutputFormat format = options.Format.value_or(OutputFormat::Asm);
                extension = std::string(ExtensionFor(format));
            }
            output = (folder / fs::path(input).stem()).string() + extension;
        }
        if (options.Unpack) {
            if (output != StandardOutput) {
                const auto type = PictureTypeFor(output);
                if (!type) {
                    return "--unpack writes a .png or .bmp file, not " + Escaped(output);
                }
                job.PictureType = *type;
            }
        } else {
            job.Format = options.Format.value_or(DefaultFormatFor(output));
            if (job.Format == OutputFormat::Bin && (options.Symbol || options.FinalNewline)) {
                return std::string(options.Symbol ? "--symbol" : "--final-newline") +
                       " has no meaning for the binary output " + output + ": give --format asm, clip or c";
            }
        }
        job.Output = output == StandardOutput ? output : Absolute(output);
        jobs.push_back(std::move(job));
    }
    if (const auto clash = FindClash(options, jobs)) {
        return *clash;
    }
    return jobs;
}

// A failure message about an output, naming the output once.
std::string AboutOutput(const std::string& output, const std::string& text) {
    return text.find(output) != std::string::npos ? text : output + ": " + text;
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TExportTarget TargetFor(OutputFormat format) {
    switch (format) {
    case OutputFormat::Asm:
        return TargetTextFile;
    case OutputFormat::Clip:
        return TargetClipboard;
    case OutputFormat::Bin:
    case OutputFormat::C:
        break;
    }
    return TargetBinaryFile;
}

// Writes bytes to standard output; the error text on failure.
std::optional<std::string> WriteToStandardOutput(std::string_view bytes, DriverStreams& streams) {
    const bool written = streams.Out.Write(bytes);
    if (!streams.Out.Flush() || !written) {
        return WritingErrorPrefix + std::string(StandardOutputName);
    }
    return std::nullopt;
}

// The name of an output in messages: control characters escaped, standard output by its name.
std::string Shown(const std::string& path) {
    return path == StandardOutput ? StandardOutputName : Escaped(path);
}

// A loader's or an exception's message about an input, after the input's name; names escaped.
std::string AboutInput(const std::string& input, const std::string& text) {
    return Escaped(input) + ": " + WithNameEscaped(text, input);
}

// The picture as --crop and --fit place it: loaded only as far as the placement needs, then cut and
// scaled. A crop that --fit can't take whole is a usage error of this input.
struct Placed {
    TBitmap Picture;
    std::optional<std::string> UsageProblem;
};

// The job's picture, from its file or from standard input, only its top-left keepWidth x keepHeight
// part.
TBitmap LoadInput(const std::string& input, int keepWidth, int keepHeight) {
    return input == StandardInput ? LoadPictureFromStream(stdin, keepWidth, keepHeight)
                                  : LoadPicture(input, keepWidth, keepHeight);
}

Placed LoadPlaced(const Options& options, const std::string& input) {
    const std::optional<CropRect>& crop = options.Crop;
    if (!crop && !options.Fit) {
        return {LoadInput(input, MaxImageWidth, MaxImageHeight), std::nullopt};
    }
    if (!crop) {
        // One pixel more than is taken whole shows a picture that is too large.
        TBitmap whole = LoadInput(input, MaxPlacedSourceSide + 1, MaxPlacedSourceSide + 1);
        if (whole.Width() > MaxPlacedSourceSide || whole.Height() > MaxPlacedSourceSide) {
            return {{},
                    "is larger than " + std::to_string(MaxPlacedSourceSide) + " x " +
                        std::to_string(MaxPlacedSourceSide) + ", too large for --fit: give a --crop"};
        }
        return {FitPicture(whole, MaxImageWidth, MaxImageHeight), std::nullopt};
    }
    // Without --fit only the top-left 240 x 128 of the crop is kept.
    const int keptWidth = options.Fit ? crop->Width : std::min(crop->Width, MaxImageWidth);
    const int keptHeight = options.Fit ? crop->Height : std::min(crop->Height, MaxImageHeight);
    const TBitmap loaded = LoadInput(input, crop->X + keptWidth, crop->Y + keptHeight);
    const std::string rect = std::to_string(crop->X) + "," + std::to_string(crop->Y) + "," +
                             std::to_string(crop->Width) + "," + std::to_string(crop->Height);
    // The loader keeps at most the crop's far edges, so a picture narrower or lower than them shows its
    // true width or height.
    const std::string wide = "(it is " + std::to_string(loaded.Width()) + " pixels wide)";
    const std::string high = "(it is " + std::to_string(loaded.Height()) + " pixels high)";
    if (crop->X >= loaded.Width() || crop->Y >= loaded.Height()) {
        return {{},
                "--crop " + rect + " starts outside the picture " +
                    (crop->X >= loaded.Width() ? wide : high)};
    }
    if (options.Fit && (loaded.Width() < crop->X + crop->Width || loaded.Height() < crop->Y + crop->Height)) {
        return {{},
                "--crop " + rect +
                    (loaded.Width() < crop->X + crop->Width
                         ? " reaches past the picture's right edge " + wide
                         : " reaches past the picture's bottom edge " + high) +
                    ", and --fit scales the whole crop"};
    }
    // The crop, cut to the picture.
    const PictureRect part{crop->X, crop->Y, std::min(keptWidth, loaded.Width() - crop->X),
                           std::min(keptHeight, loaded.Height() - crop->Y)};
    TBitmap cropped = CropPicture(loaded, part);
    if (options.Fit) {
        return {FitPicture(cropped, MaxImageWidth, MaxImageHeight), std::nullopt};
    }
    return {std::move(cropped), std::nullopt};
}

// A line to report about one job, and the exit status it gives.
struct JobProblem {
    std::string Line;
    int Status = ExitFailure;
};

// Loads the job's input, places it (--crop, --fit) and converts it with the options; what to report
// when it can't be.
std::optional<JobProblem> LoadAndConvert(const Options& options, const Job& job, TConversionState& state) {
    state.ColorCount = options.Levels;
    state.RleCompressed = options.Rle;
    state.DitherMode = options.Dither;
    state.Inverted = options.Invert;
    TBitmap candidate;
    try {
        Placed placed = LoadPlaced(options, job.Input);
        if (placed.UsageProblem) {
            return JobProblem{Escaped(job.Input) + ": " + *placed.UsageProblem, ExitUsage};
        }
        candidate = std::move(placed.Picture);
    } catch (const Exception& error) {
        return JobProblem{AboutInput(job.Input, error.what())};
    } catch (const std::bad_alloc&) {
        return JobProblem{AboutInput(job.Input, OutOfMemoryText)};
    }
    if (const auto refusal = state.AdmitPicture(candidate)) {
        return JobProblem{AboutInput(job.Input, refusal->Text)};
    }
    // The export needs the levels alone; the shaded pictures are made only for --preview.
    if (options.Preview) {
        state.ResizeResultBitmaps();
        state.ConvertImage(options.Brightness, options.Contrast);
    } else {
        state.ConvertLevels(options.Brightness, options.Contrast);
    }
    return std::nullopt;
}

// The export's bytes: the C source, or what the desktop export builds with the data choices.
ExportProduct BuildProduct(const Options& options, const Job& job, const TConversionState& state,
                           const ExportChoices& choices) {
    ExportProduct product;
    if (job.Format == OutputFormat::C) {
        product.Data = BuildCSource(PictureOf(state), options.Layout, options.Symbol.value_or(""));
        return product;
    }
    DataChoices data;
    data.Symbol = options.Symbol.value_or("");
    data.FinalNewline = options.FinalNewline;
    data.Layout = options.Layout;
    return BuildExport(PictureOf(state), choices, data);
}

// Makes the export file and the preview ready side by side in outputs, to be committed together, so
// a failing preview leaves no fresh export behind for a build to take as up to date. The line to
// report when one can't be.
std::optional<std::string> PrepareOutputs(const Options& options, const Job& job,
                                          const TConversionState& state, const ExportProduct& product,
                                          OutputGroup& outputs) {
    if (job.Output != StandardOutput) {
        const std::string shownPath = Shown(job.Output);
        if (const auto failure = outputs.Add(job.Output, shownPath, product.Data)) {
            return AboutOutput(shownPath, *failure);
        }
    }
    if (options.Preview) {
        const auto type = PictureTypeFor(*options.Preview).value_or(PictureFileType::Png);
        const std::vector<std::uint8_t> picture = EncodePicture(state.Destination, type);
        const std::string shownPreview = Shown(Absolute(*options.Preview));
        const std::string_view bytes(reinterpret_cast<const char*>(picture.data()), picture.size());
        if (const auto failure = outputs.Add(Absolute(*options.Preview), shownPreview, bytes)) {
            return AboutOutput(shownPreview, *failure);
        }
    }
    return std::nullopt;
}

// --verify: what the export file holds, read back from the disk before it takes the target's name,
// against the converted layers in the chosen layout, with the labels, equates and final line break
// the options ask for. The line to report when they differ.
std::optional<std::string> VerifyExport(const Options& options, const Job& job, const TConversionState& state,
                                        const ExportProduct& product, const OutputGroup& outputs) {
    const std::optional<std::string> written =
        job.Output == StandardOutput ? std::optional<std::string>(product.Data) : outputs.ReadBack(0);
    const PackedLayers packed = PackPicture(PictureOf(state), options.Layout);
    TextExpectations expect;
    expect.Symbol = job.Format == OutputFormat::C ? options.Symbol.value_or(std::string(DefaultCSymbol))
                                                  : options.Symbol.value_or("");
    expect.FinalNewline = options.FinalNewline;
    if (options.Symbol && job.Format != OutputFormat::C) {
        expect.Equates = DataEquates(*options.Symbol, state.ImageWidth, state.ImageHeight, state.ColorCount,
                                     packed.LayerSize, product.LayerEndOffsets);
    }
    const auto problem =
        written ? CheckExport(*written, job.Format, options.Rle, packed.Bytes, packed.LayerCount, expect)
                : std::optional<std::string>("verification failed: can't read it back");
    if (problem) {
        return Shown(job.Output) + ": " + *problem;
    }
    return std::nullopt;
}

// What converting or unpacking one input leaves to be done in input order: outputs made ready, bytes
// for standard output, and the lines to report once they are committed.
struct JobOutcome {
    std::optional<JobProblem> Problem; // reported instead of committing anything
    OutputGroup Outputs;
    std::optional<std::string> ForStandardOutput;
    std::string SuccessLine;        // empty with --quiet
    std::string CommitFailureAbout; // a name that a commit's failure message must show, if any
};

JobOutcome FailureOutcome(std::string line, int status = ExitFailure) {
    JobOutcome outcome;
    outcome.Problem = JobProblem{std::move(line), status};
    return outcome;
}

// state is the conversion of one worker: each picture admitted into it replaces the last, and its
// level buffer is reused, so a batch does not give memory back and fault it in again a picture.
JobOutcome ConvertOne(const Options& options, const Job& job, TConversionState& state, FlushTiming flush) {
    if (auto problem = LoadAndConvert(options, job, state)) {
        JobOutcome outcome;
        outcome.Problem = std::move(problem);
        return outcome;
    }

    ExportChoices choices;
    choices.ExportTarget = TargetFor(job.Format);
    choices.AsmDialect = AsmDialectOf(options.Dialect);
    choices.BytesPerLine = std::max(1, state.ImageWidth / 8);
    ExportProduct product = BuildProduct(options, job, state, choices);

    JobOutcome outcome;
    // A preview beside an export to standard output is on the disk before that export is written.
    outcome.Outputs = OutputGroup(job.Output == StandardOutput ? FlushTiming::OnPrepare : flush);
    if (const auto failure = PrepareOutputs(options, job, state, product, outcome.Outputs)) {
        return FailureOutcome(*failure);
    }
    if (options.Verify) {
        if (const auto failure = VerifyExport(options, job, state, product, outcome.Outputs)) {
            return FailureOutcome(*failure);
        }
    }
    if (job.Output == StandardOutput) {
        outcome.ForStandardOutput = std::move(product.Data);
    }

    if (!options.Quiet && job.Format == OutputFormat::C) {
        outcome.SuccessLine = std::string(texts::ExportedAt) + Shown(job.Output);
    } else if (!options.Quiet) {
        // The clipboard text went to a file or standard output instead of a clipboard; it is reported
        // like the text file, since the desktop's clipboard message would tell the user to paste.
        ExportChoices reported = choices;
        if (reported.ExportTarget == TargetClipboard) {
            reported.ExportTarget = TargetTextFile;
        }
        outcome.SuccessLine = SuccessMessage(state, reported, product, Shown(job.Output)).Text;
    }
    return outcome;
}

JobOutcome UnpackOne(const Options& options, const Job& job, FlushTiming flush) {
    const int width = options.Width.value_or(0);
    const int height = options.Height.value_or(0);
    // No file can hold more than this, so no more is read: a huge or endless input costs nothing.
    const std::size_t largest = LargestPackedSizeFor(options.Rle, options.Levels, width, height, options.Layout);
    const auto file = ReadFileHead(job.Input, largest);
    if (!file) {
        return FailureOutcome(WithNameEscaped(EFOpenError(job.Input).what(), job.Input));
    }
    if (file->TooLong) {
        const std::size_t expected = UnpackedSizeFor(options.Levels, width, height, options.Layout);
        const std::string held = file->Size && !options.Rle ? std::to_string(*file->Size)
                                                             : "more than " + std::to_string(expected);
        return FailureOutcome(
            AboutInput(job.Input, LayerSizeProblem(held, options.Levels, width, height, expected)));
    }
    auto unpacked = UnpackLayers(AsBytes(file->Bytes), options.Rle, options.Levels, width, height, options.Layout);
    if (const auto* problem = std::get_if<std::string>(&unpacked)) {
        return FailureOutcome(AboutInput(job.Input, *problem));
    }
    const std::vector<std::uint8_t> picture = EncodePicture(std::get<TBitmap>(unpacked), job.PictureType);
    const std::string_view bytes(reinterpret_cast<const char*>(picture.data()), picture.size());
    const std::string shownPath = Shown(job.Output);
    JobOutcome outcome;
    outcome.Outputs = OutputGroup(flush);
    if (job.Output == StandardOutput) {
        outcome.ForStandardOutput = std::string(bytes);
    } else if (const auto failure = outcome.Outputs.Add(job.Output, shownPath, bytes)) {
        return FailureOutcome(AboutOutput(shownPath, *failure));
    }
    outcome.CommitFailureAbout = shownPath;
    if (!options.Quiet) {
        outcome.SuccessLine = "The picture has been successfully unpacked at " + shownPath;
    }
    return outcome;
}

JobOutcome RunJob(const Options& options, const Job& job, TConversionState& state, FlushTiming flush) {
    try {
        return options.Unpack ? UnpackOne(options, job, flush) : ConvertOne(options, job, state, flush);
    } catch (const std::bad_alloc&) {
        return FailureOutcome(AboutInput(job.Input, OutOfMemoryText));
    } catch (const std::exception& error) {
        return FailureOutcome(AboutInput(job.Input, error.what()));
    }
}

// Threads converting a batch: one a core, a few at most since the disk soon sets the pace; none (the
// reporting thread converts) for a single input.
std::size_t WorkerThreads(std::size_t jobCount, std::size_t mostThreads) {
    if (jobCount <= 1) {
        return 0; // without asking the system for the cores
    }
    const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
    const std::size_t threads = std::min({cores, mostThreads, jobCount});
    return threads > 1 ? threads : 0;
}

// Pictures whose files a batch may hold open at once, within the process's limit on open files: each
// holds up to four (an export and a preview, each with the file it replaces), and some are left for
// reading the inputs and for the folders.
std::size_t PicturesOpenAtOnce() {
    constexpr rlim_t DescriptorsAPicture = 4;
    constexpr rlim_t Spare = 32;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::numeric_limits<std::size_t>::max();
    }
    return limit.rlim_cur > Spare ? static_cast<std::size_t>((limit.rlim_cur - Spare) / DescriptorsAPicture)
                                  : 0;
}

// Reports the jobs of a batch in input order, once their outputs are on the disk.
class BatchReport {
public:
    BatchReport(const std::vector<Job>& jobs, DriverStreams& streams, Reporter& reporter)
        : jobs_(jobs), streams_(streams), reporter_(reporter) {}
    ~BatchReport() {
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
                outcome = FailureOutcome(*failure);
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
            reporter_.Starting(reported_, jobs_[reported_].Input);
            if (outcome.Problem) {
                reporter_.Line(outcome.Problem->Line);
                ++failed_;
                // A usage problem of one input outweighs a failure of another.
                status_ = std::max(status_, outcome.Problem->Status);
            } else if (!outcome.SuccessLine.empty()) {
                reporter_.Line(outcome.SuccessLine);
            }
            ++reported_;
        }
        waiting_.clear();
        CloseLater(std::move(replaced), reported_ < jobs_.size());
    }

    // The progress line of the next job to be reported.
    void ShowNext() {
        if (reported_ < jobs_.size()) {
            reporter_.Starting(reported_, jobs_[reported_].Input);
        }
    }

private:
    // Closes the files a commit replaced on a thread of their own, while the next chunk is made and
    // committed: freeing a replaced file's blocks costs more than its replacement. After the last
    // chunk nothing is left to overlap with, and starting a thread would cost more than it saves.
    void CloseLater(ReplacedFiles files, bool moreToCommit) {
        if (closer_.joinable()) {
            closer_.join();
        }
        if (files.Size() == 0) {
            return;
        }
        if (!moreToCommit) {
            files.Close();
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
    Reporter& reporter_;
    std::vector<JobOutcome> waiting_; // the outcomes of jobs reported_, reported_ + 1, ...
    std::chrono::steady_clock::time_point firstAdded_;
    std::size_t reported_ = 0;
    std::size_t failed_ = 0;
    int status_ = ExitSuccess;
    std::thread closer_;
};

} // namespace

std::string BatchSummary(std::size_t done, std::size_t failed, bool unpacked) {
    return std::to_string(done) + (done == 1 ? " picture " : " pictures ") +
           (unpacked ? "unpacked" : "exported") + ", " + std::to_string(failed) + " failed";
}

std::string UsageMessage(const std::string& reason) {
    return "dithora-convert: " + reason + "\nTry 'dithora-convert --help' for more information.\n";
}

int RunConverter(const Options& options, DriverStreams& streams, const BatchSettings& batch) {
    auto planned = PlanJobs(options);
    if (const auto* reason = std::get_if<std::string>(&planned)) {
        streams.Err.Write(UsageMessage(*reason));
        streams.Err.Flush();
        return ExitUsage;
    }
    const auto& jobs = std::get<std::vector<Job>>(planned);
    Reporter reporter(streams, jobs.size(), options.Quiet);
    BatchReport report(jobs, streams, reporter);
    {
        // Streams are read one after another in input order, as the one-at-a-time run reads them,
        // each once the messages before it are out.
        const bool readsStreams =
            std::any_of(jobs.begin(), jobs.end(), [](const Job& job) { return job.StreamInput; });
        const std::size_t threads = readsStreams ? 0 : WorkerThreads(jobs.size(), batch.MostThreads);
        // A chunk being committed, the next one being made and the files of the last one being closed;
        // one picture is its own chunk, without asking the system for its limit on open files.
        const std::size_t perCommit =
            jobs.size() <= 1
                ? 1
                : std::max<std::size_t>(std::min(batch.PicturesPerCommit, PicturesOpenAtOnce() / 3), 1);
        const FlushTiming flush = batch.FlushWhenWritten ? FlushTiming::OnPrepare : FlushTiming::OnCommit;
        std::vector<TConversionState> conversions(std::max<std::size_t>(threads, 1));
        // As many made ahead as one commit takes, so the workers make the next chunk during a commit.
        OrderedPool<JobOutcome> pool(jobs.size(), threads, perCommit,
                                     [&](std::size_t index, std::size_t worker) {
                                         return RunJob(options, jobs[index], conversions[worker], flush);
                                     });
        for (std::size_t i = 0; i < jobs.size(); ++i) {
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
    }
    if (jobs.size() > 1 && !options.Quiet) {
        reporter.Line(BatchSummary(jobs.size() - report.Failed(), report.Failed(), options.Unpack));
    }
    return report.Status();
}

} // namespace dithora::cli
