#include "cli/job_plan.h"

#include "file_writing/escape.h"
#include "file_writing/file_writer.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <tuple>

namespace dithora::cli {

namespace {

namespace fs = std::filesystem;

bool IsStream(const std::string& input) {
    if (input == StandardStream) {
        return true;
    }
    std::error_code error;
    const fs::file_status status = fs::status(input, error);
    return fs::is_fifo(status) || fs::is_character_file(status) || fs::is_socket(status);
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// The absolute path the system would reach: its folder's ".." taken after the links before it, as the
// kernel takes them ("link/../x" is in the folder above the link's target, not beside the link). The
// last name is kept as given, so a link there stays a link for the writer to follow.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) {
        return path;
    }
    const fs::path name = absolute.filename();
    const bool plainName = !name.empty() && name != "." && name != "..";
    const fs::path resolved = fs::weakly_canonical(plainName ? absolute.parent_path() : absolute, error);
    if (error) {
        return absolute.lexically_normal().string();
    }
    return (plainName ? resolved / name : resolved).string();
}

// The output of an input not given its own: the input's name with the output's extension, in the
// --output folder, else beside the input.
std::string DefaultOutput(const Options& options, const std::string& input, bool intoFolder) {
    const fs::path folder = intoFolder ? fs::path(*options.Output) : fs::path(input).parent_path();
    const std::string extension =
        options.Unpack ? ".png" : std::string(ExtensionFor(options.Format.value_or(OutputFormat::Asm)));
    return (folder / fs::path(input).stem()).string() + extension;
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
        if (!job.ToStandardOutput()) {
            outputs.push_back({KeyOf(job.Output), &job});
        }
    }
    for (const Job& job : jobs) {
        if (job.Preview) {
            outputs.push_back({KeyOf(*job.Preview), nullptr});
        }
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
    for (const Job& job : jobs) {
        for (const std::string& input :
             job.Joined.empty() ? std::vector<std::string>{job.Input} : job.Joined) {
            if (input == StandardStream) {
                continue;
            }
            if (const auto at = first.find(KeyOf(input)); at != first.end()) {
                return std::string(outputs[at->second].Writer == nullptr ? "the preview" : "the output") +
                       " would replace the input " + Escaped(input);
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::variant<std::vector<Job>, std::string> PlanJobs(const Options& options) {
    // --join: one job, named after the first input, reading them all.
    const bool join = options.Sprites.Join;
    const bool several = options.Inputs.size() > 1 && !join;
    const bool intoFolder = options.Output && *options.Output != StandardStream && IsFolder(*options.Output);
    if (several && options.Output && !intoFolder) {
        return "with several inputs, --output must be an existing folder: " + Escaped(*options.Output);
    }
    std::vector<Job> jobs;
    for (const std::string& input : options.Inputs) {
        if (join && !jobs.empty()) {
            jobs.front().Joined.push_back(input);
            continue;
        }
        Job job;
        job.Input = input;
        if (join) {
            job.Joined.push_back(input);
        }
        job.StreamInput = IsStream(input);
        const bool named = options.Output && !intoFolder;
        if (!options.Output && job.StreamInput) {
            // A pipe or device has no name to give its output, nor a folder to put it in.
            return "input " + Escaped(input) + " is a pipe or device: give --output";
        }
        const std::string output = named ? *options.Output : DefaultOutput(options, input, intoFolder);
        std::error_code error;
        if (!options.Output && fs::exists(fs::symlink_status(output, error))) {
            // A name the program chose replaces nothing: the file there may be the picture itself.
            return "the default output " + Escaped(output) + " of " + Escaped(input) +
                   " exists: give --output to replace it or to choose another name";
        }
        if (options.Unpack) {
            if (output != StandardStream) {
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
                       " has no meaning for the binary output " + Escaped(output) + ": give --format asm, clip or c";
            }
        }
        job.Output = output == StandardStream ? output : Absolute(output);
        if (options.Preview) {
            job.Preview = Absolute(*options.Preview);
        }
        jobs.push_back(std::move(job));
    }
    if (const auto clash = FindClash(options, jobs)) {
        return *clash;
    }
    return jobs;
}

} // namespace dithora::cli
