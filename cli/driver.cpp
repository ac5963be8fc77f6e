#include "cli/driver.h"

#include "cli/file_output.h"
#include "cli/layer_check.h"
#include "cli/picture_io.h"
#include "core/conversion_state.h"
#include "export/export_command.h"
#include "export/layers.h"
#include "platform/vcl_errors.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <new>

namespace dithora::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* StandardOutput = "-";
constexpr const char* StandardOutputName = "<standard output>";
constexpr const char* OutOfMemoryText = "Out of memory! Cannot load image!";
// Batches longer than this show a progress line on a terminal, unless --quiet.
constexpr std::size_t ProgressThreshold = 3;

struct Job {
    std::string Input;
    std::string Output; // "-" or an absolute path
    OutputFormat Format = OutputFormat::Asm;
    PictureFileType PictureType = PictureFileType::Png; // --unpack only
};

// The export command's view of the command line: the save dialog answers with the output path, and
// message boxes are collected for the caller to print.
class CliExportHost : public ExportHost {
public:
    explicit CliExportHost(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> RunSaveDialog(const std::string&, const std::string&) override {
        return path_;
    }
    void SetClipboardText(const std::string&) override {
        throw Exception("There is no clipboard on the command line");
    }
    void ShowMessage(const UserMessage& message) override { messages_.push_back(message); }
    const std::vector<UserMessage>& Messages() const { return messages_; }

private:
    std::string path_;
    std::vector<UserMessage> messages_;
};

class Reporter {
public:
    Reporter(DriverStreams& streams, std::size_t jobCount, bool quiet)
        : streams_(streams), progress_(streams.ErrIsTerminal && !quiet && jobCount > ProgressThreshold),
          total_(jobCount) {}
    ~Reporter() { ClearProgress(); }
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    void Starting(std::size_t index, const std::string& input) {
        if (progress_) {
            streams_.Err << "\r[" << index + 1 << "/" << total_ << "] " << input << "\033[K" << std::flush;
            showing_ = true;
        }
    }
    void Line(const std::string& text) {
        ClearProgress();
        streams_.Err << text << '\n' << std::flush;
    }

private:
    void ClearProgress() {
        if (showing_) {
            streams_.Err << "\r\033[K" << std::flush;
            showing_ = false;
        }
    }
    DriverStreams& streams_;
    bool progress_;
    bool showing_ = false;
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

// The jobs of this command line, or the usage error that the file system reveals.
std::variant<std::vector<Job>, std::string> PlanJobs(const Options& options) {
    const bool several = options.Inputs.size() > 1;
    const bool intoFolder = options.Output && *options.Output != StandardOutput && IsFolder(*options.Output);
    if (several && options.Output && !intoFolder) {
        return "with several inputs, --output must be an existing folder: " + *options.Output;
    }
    std::vector<Job> jobs;
    std::map<std::string, std::string> writers; // output path -> the input that writes it
    for (const auto& input : options.Inputs) {
        Job job;
        job.Input = input;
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
                    return "--unpack writes a .png or .bmp file, not " + output;
                }
                job.PictureType = *type;
            }
        } else {
            job.Format = options.Format.value_or(DefaultFormatFor(output));
        }
        job.Output = output == StandardOutput ? output : Absolute(output);
        if (job.Output != StandardOutput) {
            if (const auto other = writers.find(job.Output); other != writers.end()) {
                return "inputs " + other->second + " and " + input + " would both be written to " +
                       job.Output;
            }
            writers.emplace(job.Output, input);
        }
        jobs.push_back(std::move(job));
    }
    for (const auto& input : options.Inputs) {
        if (writers.contains(Absolute(input))) {
            return "the output would replace the input " + input;
        }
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

int TargetFor(OutputFormat format) {
    switch (format) {
    case OutputFormat::Asm:
        return TargetTextFile;
    case OutputFormat::Clip:
        return TargetClipboard;
    case OutputFormat::Bin:
        break;
    }
    return TargetBinaryFile;
}

// Writes bytes to a file (replacing it whole) or to standard output; the error text on failure.
std::optional<std::string> WriteOutput(const std::string& output, std::string_view bytes,
                                       DriverStreams& streams) {
    if (output == StandardOutput) {
        streams.Out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        streams.Out.flush();
        if (!streams.Out) {
            return WritingErrorPrefix + std::string(StandardOutputName);
        }
        return std::nullopt;
    }
    return ReplaceFile(output, AsBytes(bytes));
}

int ConvertOne(const Options& options, const Job& job, DriverStreams& streams, Reporter& reporter) {
    TStandaloneConversion state;
    state.ColorCount = options.Levels;
    state.RleCompressed = options.Rle;

    TBitmap candidate;
    try {
        candidate = LoadPicture(job.Input);
    } catch (const Exception& error) {
        reporter.Line(job.Input + ": " + error.what());
        return ExitFailure;
    } catch (const std::bad_alloc&) {
        reporter.Line(job.Input + ": " + OutOfMemoryText);
        return ExitFailure;
    }
    if (const auto refusal = state.AdmitPicture(candidate)) {
        reporter.Line(job.Input + ": " + refusal->Text);
        return ExitFailure;
    }
    state.ResizeResultBitmaps();
    state.ConvertImage(options.Brightness, options.Contrast);

    ExportChoices choices;
    choices.ExportTarget = TargetFor(job.Format);
    choices.AsmDialect = options.Dialect;
    choices.BytesPerLine = std::max(1, state.ImageWidth / 8);

    const std::string shownPath = job.Output == StandardOutput ? StandardOutputName : job.Output;
    std::string success;
    std::optional<std::string> produced; // what was written, when it is at hand without reading back
    if (job.Output == StandardOutput || job.Format == OutputFormat::Clip) {
        // The clipboard text goes to a file or standard output instead of a clipboard; it is reported
        // like the text file, since the desktop's clipboard message would tell the user to paste.
        ExportProduct product = BuildExport(state, choices);
        if (const auto failure = WriteOutput(job.Output, product.Data, streams)) {
            reporter.Line(job.Output == StandardOutput ? *failure : AboutOutput(job.Output, *failure));
            return ExitFailure;
        }
        ExportChoices reported = choices;
        if (reported.ExportTarget == TargetClipboard) {
            reported.ExportTarget = TargetTextFile;
        }
        success = SuccessMessage(state, reported, product, shownPath).Text;
        produced = std::move(product.Data);
    } else {
        CliExportHost host(job.Output);
        const ExportOutcome outcome = RunExport(state, choices, host);
        const auto& messages = host.Messages();
        if (outcome != ExportOutcome::Exported || messages.empty()) {
            for (const auto& message : messages) {
                reporter.Line(AboutOutput(job.Output, message.Text));
            }
            if (messages.empty()) {
                reporter.Line(job.Output + ": " + OpenForWritingError);
            }
            return ExitFailure;
        }
        success = messages.back().Text;
    }

    if (options.Verify) {
        if (!produced) {
            produced = ReadWholeFile(job.Output);
        }
        const std::vector<std::uint8_t> layers = PackLayers(state.LevelData, state.ColorCount);
        const auto problem = produced ? CheckExport(*produced, job.Format, options.Rle, layers,
                                                    LayerCountFor(state.ColorCount))
                                      : std::optional<std::string>("verification failed: can't read it back");
        if (problem) {
            // A file that doesn't hold the picture must not look like a finished output to a build.
            if (job.Output != StandardOutput) {
                std::error_code ignored;
                fs::remove(job.Output, ignored);
            }
            reporter.Line(shownPath + ": " + *problem);
            return ExitFailure;
        }
    }

    if (options.Preview) {
        const auto type = PictureTypeFor(*options.Preview).value_or(PictureFileType::Png);
        const std::vector<std::uint8_t> picture = EncodePicture(state.Destination, type);
        const std::string previewPath = Absolute(*options.Preview);
        if (const auto failure = ReplaceFile(previewPath, picture)) {
            reporter.Line(AboutOutput(previewPath, *failure));
            return ExitFailure;
        }
    }

    if (!options.Quiet) {
        reporter.Line(success);
    }
    return ExitSuccess;
}

int UnpackOne(const Options& options, const Job& job, DriverStreams& streams, Reporter& reporter) {
    const auto file = ReadWholeFile(job.Input);
    if (!file) {
        reporter.Line(EFOpenError(job.Input).what());
        return ExitFailure;
    }
    auto unpacked = UnpackLayers(AsBytes(*file), options.Rle, options.Levels, options.Width.value_or(0),
                                 options.Height.value_or(0));
    if (const auto* problem = std::get_if<std::string>(&unpacked)) {
        reporter.Line(job.Input + ": " + *problem);
        return ExitFailure;
    }
    const std::vector<std::uint8_t> picture = EncodePicture(std::get<TBitmap>(unpacked), job.PictureType);
    const std::string_view bytes(reinterpret_cast<const char*>(picture.data()), picture.size());
    if (const auto failure = WriteOutput(job.Output, bytes, streams)) {
        reporter.Line(job.Output == StandardOutput ? *failure : job.Output + ": " + *failure);
        return ExitFailure;
    }
    if (!options.Quiet) {
        const std::string shownPath = job.Output == StandardOutput ? StandardOutputName : job.Output;
        reporter.Line("The picture has been successfully unpacked at " + shownPath);
    }
    return ExitSuccess;
}

} // namespace

std::string UsageMessage(const std::string& reason) {
    return "dithora-convert: " + reason + "\nTry 'dithora-convert --help' for more information.\n";
}

int RunConverter(const Options& options, DriverStreams& streams) {
    auto planned = PlanJobs(options);
    if (const auto* reason = std::get_if<std::string>(&planned)) {
        streams.Err << UsageMessage(*reason) << std::flush;
        return ExitUsage;
    }
    const auto& jobs = std::get<std::vector<Job>>(planned);
    Reporter reporter(streams, jobs.size(), options.Quiet);
    int status = ExitSuccess;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        reporter.Starting(i, jobs[i].Input);
        int result = ExitFailure;
        try {
            result = options.Unpack ? UnpackOne(options, jobs[i], streams, reporter)
                                    : ConvertOne(options, jobs[i], streams, reporter);
        } catch (const std::bad_alloc&) {
            reporter.Line(jobs[i].Input + ": " + OutOfMemoryText);
        } catch (const std::exception& error) {
            reporter.Line(jobs[i].Input + ": " + error.what());
        }
        if (result != ExitSuccess) {
            status = ExitFailure;
        }
    }
    return status;
}

} // namespace dithora::cli
