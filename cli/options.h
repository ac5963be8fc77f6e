#pragma once
// The command line of dithora-convert as a value. Parsing is a pure function of the arguments, so it is
// tested and fuzzed without a process; checks that need the file system happen later, when the jobs are
// planned (job_plan.h).

#include "cli/sprite_options.h"
#include "core/dither.h"
#include "core/placement.h"
#include "export/data_layout.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dithora::cli {

// As an input, standard input; as --output, standard output.
inline constexpr std::string_view StandardStream = "-";

// asm: the text file; clip: the clipboard text; bin: the binary file; c: a C source.
enum class OutputFormat { Asm, Clip, Bin, C };

// The part of the source picture to convert, in its pixels.
struct CropRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const CropRect&, const CropRect&) = default;
};

struct Options {
    std::vector<std::string> Inputs;
    // Output file, or folder for several inputs; "-" is standard output. Unset: beside each input.
    std::optional<std::string> Output;
    // Unset: bin for an output ending in .bin, asm otherwise.
    std::optional<OutputFormat> Format;
    int Levels = 4;
    bool LevelsGiven = false;
    // The gray each level shows on the screen, white first (--shades, or a --gray preset's); empty
    // for the evenly spaced shades.
    std::vector<std::uint8_t> Shades;
    // The bit code written for each level (--codes, or a --gray preset's); empty for the level itself.
    std::vector<std::uint8_t> Codes;
    int Brightness = 0;
    int Contrast = 100;
    int Dialect = 0; // the assembler format index: 0 Z80, 1 68k
    bool Rle = false;
    // --compress zx0: each layer a ZX0 stream (Rle is then false).
    bool Zx0 = false;
    TDitherMode Dither = TDitherMode::None;
    std::optional<std::string> Preview;
    bool Verify = false;
    bool Quiet = false;
    bool Help = false;
    bool Version = false;
    // Reverse conversion: a binary export of Width x Height pixels back into a picture.
    bool Unpack = false;
    std::optional<int> Width;
    std::optional<int> Height;
    // Names the labels and heads the text with equates; for C it names everything (default "dithora").
    std::optional<std::string> Symbol;
    bool FinalNewline = false;
    bool Invert = false;
    DataLayout Layout;
    std::optional<CropRect> Crop;
    bool Fit = false;
    // --sprite and the options that go with it; a sheet of sprites when CellWidth is set.
    SpriteOptions Sprites;
    bool SpriteSheet() const { return Sprites.CellWidth > 0; }
    // Sprites are written: a sheet, or the frames of animated pictures.
    bool WritesSprites() const { return SpriteSheet() || Sprites.Frames; }
    bool Fill = false;
    // The screen the picture is cut or fitted to.
    ScreenSize Screen;

    friend bool operator==(const Options&, const Options&) = default;
};

struct UsageError {
    std::string Message; // one line, without the program name
    friend bool operator==(const UsageError&, const UsageError&) = default;
};

using ParseResult = std::variant<Options, UsageError>;

// args are the arguments after the program name.
ParseResult ParseArguments(std::span<const std::string> args);

// Replaces every argument "@FILE" (before a "--") with the arguments FILE holds: one a line, blanks
// around it dropped, empty lines and lines starting with "#" skipped, and " #" starting a comment at the
// end of a line. A file may name further files, up to a depth of MaxArgumentFileDepth. readFile gives a
// file's text, or nothing when it can't be read; it need give no more than MaxArgumentBytes + 1 bytes of a
// file, since the files read for one command line hold at most MaxArgumentBytes together, and a line
// at most MaxArgumentLineBytes.
inline constexpr int MaxArgumentFileDepth = 8;
inline constexpr std::size_t MaxArgumentBytes = 1024 * 1024;
inline constexpr std::size_t MaxArgumentLineBytes = 16 * 1024;
using ArgumentFileReader = std::function<std::optional<std::string>(const std::string&)>;
std::variant<std::vector<std::string>, UsageError> ExpandArgumentFiles(std::span<const std::string> args,
                                                                       const ArgumentFileReader& readFile);

// The format an output gets when --format is not given.
OutputFormat DefaultFormatFor(std::string_view outputPath);
// ".asm" for asm and clip, ".bin" for bin, ".c" for c.
std::string_view ExtensionFor(OutputFormat format);

// Picture files the converter writes (--preview, --unpack), chosen by extension.
enum class PictureFileType { Png, Bmp };
std::optional<PictureFileType> PictureTypeFor(std::string_view path);

std::string HelpText();
std::string VersionText();

} // namespace dithora::cli
