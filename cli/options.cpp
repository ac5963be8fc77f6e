#include "cli/options.h"

#include "cli/escape.h"
#include "core/conversion_state.h"
#include "core/quantiser.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace dithora::cli {

namespace {

enum class OptionId {
    Output,
    Format,
    Levels,
    Brightness,
    Contrast,
    Dialect,
    Rle,
    Preview,
    Verify,
    Quiet,
    Help,
    Version,
    Unpack,
    Width,
    Height,
    Dither
};

struct OptionSpec {
    OptionId Id;
    char Short; // 0: long form only
    std::string_view Long;
    bool TakesValue;
};

constexpr OptionSpec OptionTable[] = {
    {OptionId::Output, 'o', "output", true},     {OptionId::Format, 'f', "format", true},
    {OptionId::Levels, 'l', "levels", true},     {OptionId::Brightness, 'b', "brightness", true},
    {OptionId::Contrast, 'c', "contrast", true}, {OptionId::Dialect, 'd', "dialect", true},
    {OptionId::Rle, 'r', "rle", false},          {OptionId::Preview, 0, "preview", true},
    {OptionId::Verify, 0, "verify", false},      {OptionId::Quiet, 'q', "quiet", false},
    {OptionId::Help, 'h', "help", false},        {OptionId::Version, 0, "version", false},
    {OptionId::Unpack, 0, "unpack", false},      {OptionId::Width, 0, "width", true},
    {OptionId::Height, 0, "height", true},       {OptionId::Dither, 0, "dither", true},
};

const OptionSpec* FindLong(std::string_view name) {
    for (const auto& spec : OptionTable) {
        if (spec.Long == name) {
            return &spec;
        }
    }
    return nullptr;
}

const OptionSpec* FindShort(char name) {
    for (const auto& spec : OptionTable) {
        if (spec.Short != 0 && spec.Short == name) {
            return &spec;
        }
    }
    return nullptr;
}

// The argument as the user typed it, in quotes, with control characters spelt out.
std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    quoted += Escaped(text);
    quoted += '\'';
    return quoted;
}

// A whole decimal number and nothing else: an optional sign, then digits. Leading or trailing blanks,
// an empty text and values beyond int are all malformed.
std::optional<int> ParseInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> ParseInRange(std::string_view text, int low, int high) {
    const auto value = ParseInteger(text);
    if (!value || *value < low || *value > high) {
        return std::nullopt;
    }
    return value;
}

std::string RangeError(std::string_view what, std::string_view text, int low, int high) {
    return "invalid " + std::string(what) + " " + Quoted(text) + ": use a whole number from " +
           std::to_string(low) + " to " + std::to_string(high);
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Applies one option with its value (empty for flags); the error text if the value is refused.
std::optional<std::string> Apply(Options& options, const OptionSpec& spec, std::string_view value) {
    switch (spec.Id) {
    case OptionId::Output:
        if (value.empty()) {
            return "invalid output '': give a file or folder name, or - for standard output";
        }
        options.Output = std::string(value);
        return std::nullopt;
    case OptionId::Format:
        if (value == "asm") {
            options.Format = OutputFormat::Asm;
        } else if (value == "clip") {
            options.Format = OutputFormat::Clip;
        } else if (value == "bin") {
            options.Format = OutputFormat::Bin;
        } else {
            return "invalid format " + Quoted(value) + ": use asm, clip or bin";
        }
        return std::nullopt;
    case OptionId::Levels: {
        const auto levels = ParseInteger(value);
        if (!levels || (*levels != 2 && *levels != 4 && *levels != 8)) {
            return "invalid levels " + Quoted(value) + ": use 2, 4 or 8";
        }
        options.Levels = *levels;
        options.LevelsGiven = true;
        return std::nullopt;
    }
    case OptionId::Brightness: {
        const auto brightness = ParseInRange(value, MinBrightness, MaxBrightness);
        if (!brightness) {
            return RangeError("brightness", value, MinBrightness, MaxBrightness);
        }
        options.Brightness = *brightness;
        return std::nullopt;
    }
    case OptionId::Contrast: {
        const auto contrast = ParseInRange(value, MinContrast, MaxContrast);
        if (!contrast) {
            return RangeError("contrast", value, MinContrast, MaxContrast);
        }
        options.Contrast = *contrast;
        return std::nullopt;
    }
    case OptionId::Dialect:
        if (value == "z80") {
            options.Dialect = 0;
        } else if (value == "68k") {
            options.Dialect = 1;
        } else {
            return "invalid dialect " + Quoted(value) + ": use z80 or 68k";
        }
        return std::nullopt;
    case OptionId::Rle:
        options.Rle = true;
        return std::nullopt;
    case OptionId::Preview:
        if (!PictureTypeFor(value)) {
            return "invalid preview " + Quoted(value) + ": give a file name ending in .png or .bmp";
        }
        options.Preview = std::string(value);
        return std::nullopt;
    case OptionId::Verify:
        options.Verify = true;
        return std::nullopt;
    case OptionId::Quiet:
        options.Quiet = true;
        return std::nullopt;
    case OptionId::Help:
        options.Help = true;
        return std::nullopt;
    case OptionId::Version:
        options.Version = true;
        return std::nullopt;
    case OptionId::Unpack:
        options.Unpack = true;
        return std::nullopt;
    case OptionId::Dither: {
        const auto mode = DitherModeFromName(value);
        if (!mode) {
            return "invalid dither " + Quoted(value) +
                   ": use none, ordered, floyd-steinberg, atkinson or dbs";
        }
        options.Dither = *mode;
        return std::nullopt;
    }
    case OptionId::Width: {
        const auto width = ParseInRange(value, 1, MaxImageWidth);
        if (!width) {
            return RangeError("width", value, 1, MaxImageWidth);
        }
        options.Width = *width;
        return std::nullopt;
    }
    case OptionId::Height: {
        const auto height = ParseInRange(value, 1, MaxImageHeight);
        if (!height) {
            return RangeError("height", value, 1, MaxImageHeight);
        }
        options.Height = *height;
        return std::nullopt;
    }
    }
    return std::nullopt;
}

// Rules that look at the options together, once every argument is read.
std::optional<std::string> CheckCombination(const Options& options, const std::set<OptionId>& given) {
    if (options.Inputs.empty()) {
        return "no input file";
    }
    const bool several = options.Inputs.size() > 1;
    if (several && options.Output == "-") {
        return "output '-' (standard output) takes a single input";
    }
    const bool fromStandardInput =
        std::find(options.Inputs.begin(), options.Inputs.end(), "-") != options.Inputs.end();
    if (fromStandardInput && options.Unpack) {
        return "--unpack reads files, not standard input";
    }
    // Outputs are named after their inputs by default; standard input has no name to give.
    if (fromStandardInput && (!options.Output || several)) {
        return "input '-' (standard input) needs --output and no other input";
    }
    if (options.Unpack) {
        constexpr std::pair<OptionId, std::string_view> meaningless[] = {
            {OptionId::Format, "--format"},     {OptionId::Brightness, "--brightness"},
            {OptionId::Contrast, "--contrast"}, {OptionId::Dialect, "--dialect"},
            {OptionId::Preview, "--preview"},   {OptionId::Verify, "--verify"},
            {OptionId::Dither, "--dither"},
        };
        for (const auto& [id, name] : meaningless) {
            if (given.contains(id)) {
                return std::string(name) + " has no meaning with --unpack";
            }
        }
        if (!options.LevelsGiven) {
            return "--unpack needs --levels";
        }
        if (!options.Width) {
            return "--unpack needs --width";
        }
        if (!options.Height) {
            return "--unpack needs --height";
        }
        return std::nullopt;
    }
    if (given.contains(OptionId::Width) || given.contains(OptionId::Height)) {
        return "--width and --height are only used with --unpack";
    }
    if (several && options.Preview) {
        return "--preview takes a single input";
    }
    return std::nullopt;
}

} // namespace

ParseResult ParseArguments(std::span<const std::string> args) {
    Options options;
    std::set<OptionId> given;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
            if (arg.empty()) {
                return UsageError{"invalid input '': give a file name"};
            }
            if (arg == "-" &&
                std::find(options.Inputs.begin(), options.Inputs.end(), "-") != options.Inputs.end()) {
                return UsageError{"input '-' (standard input) can be read only once"};
            }
            options.Inputs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        if (arg.starts_with("--")) {
            const std::string_view body = arg.substr(2);
            const auto equals = body.find('=');
            const std::string_view name = body.substr(0, equals);
            const OptionSpec* spec = FindLong(name);
            if (spec == nullptr) {
                return UsageError{"unknown option " + Quoted("--" + std::string(name))};
            }
            std::string_view value;
            if (equals != std::string_view::npos) {
                if (!spec->TakesValue) {
                    return UsageError{"option " + Quoted("--" + std::string(name)) + " takes no value"};
                }
                value = body.substr(equals + 1);
            } else if (spec->TakesValue) {
                if (i + 1 >= args.size()) {
                    return UsageError{"option " + Quoted("--" + std::string(name)) + " needs a value"};
                }
                value = args[++i];
            }
            if (auto error = Apply(options, *spec, value)) {
                return UsageError{*error};
            }
            given.insert(spec->Id);
        } else {
            // One or more short options bundled: flags first, a value option takes the rest of the
            // argument, or the next argument when nothing follows it.
            for (std::size_t at = 1; at < arg.size(); ++at) {
                const OptionSpec* spec = FindShort(arg[at]);
                if (spec == nullptr) {
                    return UsageError{"unknown option " + Quoted(std::string("-") + arg[at])};
                }
                std::string_view value;
                if (spec->TakesValue) {
                    if (at + 1 < arg.size()) {
                        value = arg.substr(at + 1);
                    } else if (i + 1 < args.size()) {
                        value = args[++i];
                    } else {
                        return UsageError{"option " + Quoted(std::string("-") + arg[at]) + " needs a value"};
                    }
                    at = arg.size();
                }
                if (auto error = Apply(options, *spec, value)) {
                    return UsageError{*error};
                }
                given.insert(spec->Id);
            }
        }
        if (options.Help || options.Version) {
            return options;
        }
    }

    if (auto error = CheckCombination(options, given)) {
        return UsageError{*error};
    }
    return options;
}

OutputFormat DefaultFormatFor(std::string_view outputPath) {
    return EndsWith(Lower(outputPath), ".bin") ? OutputFormat::Bin : OutputFormat::Asm;
}

std::string_view ExtensionFor(OutputFormat format) {
    return format == OutputFormat::Bin ? ".bin" : ".asm";
}

std::optional<PictureFileType> PictureTypeFor(std::string_view path) {
    const std::string lower = Lower(path);
    if (EndsWith(lower, ".png") && lower.size() > 4) {
        return PictureFileType::Png;
    }
    if (EndsWith(lower, ".bmp") && lower.size() > 4) {
        return PictureFileType::Bmp;
    }
    return std::nullopt;
}

std::string HelpText() {
    return R"(Usage: dithora-convert [options] INPUT...
       dithora-convert --unpack --levels L --width W --height H [--rle] [-o PICTURE] INPUT.bin...
Converts pictures (BMP, PNG, JPEG or GIF; larger than 240 x 128 they are cut to the top-left part) into
2, 4 or 8 gray levels and writes their one-bit layers as assembler text or binary data. An INPUT of
"-" is standard input (with --output); pipes and terminals are read once, up to 256 MiB.

  -o, --output PATH      output file, or a folder for several inputs; "-" is standard output
                         (default: beside each input, named after it)
  -f, --format asm|clip|bin   asm: the text file; clip: the clipboard text; bin: the binary file
                         (default: bin for a .bin output, asm otherwise)
  -l, --levels 2|4|8     gray levels (default 4)
  -b, --brightness N     -255..255 (default 0)
  -c, --contrast N       80..200 (default 100)
  -d, --dialect z80|68k  assembler dialect (default z80)
  -r, --rle              run-length encode
      --dither none|ordered|floyd-steinberg|atkinson|dbs
                         how grays between the levels are shown (default none): ordered by an
                         8 x 8 Bayer matrix, by error diffusion (Floyd-Steinberg, Atkinson), or
                         by direct binary search, the closest to the picture and the slowest
      --preview PATH     also write the converted picture as PNG or BMP (by its extension)
      --verify           decode what was written and check it against the layers
  -q, --quiet            no message on success
      --unpack           read binary exports (plain, or RLE with --rle) of W x H pixels in L levels
                         and write the pictures they hold as PNG or BMP (by the -o extension;
                         default PNG beside each input)
      --width W, --height H   the picture size for --unpack
  -h, --help             this text
      --version          the program's version

Exit status: 0 success, 1 an input or output failed, 2 bad usage.
)";
}

std::string VersionText() {
    return std::string("dithora-convert ") + DITHORA_VERSION + "\n";
}

} // namespace dithora::cli
