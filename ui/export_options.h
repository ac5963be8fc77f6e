#pragma once
// The export choices beyond the export dialog's (symbol, C source, bit order, padded rows, final line
// break): their values, the table that makes each one a control of the options dialog and the
// command-line arguments that give it, and the dithora-convert command of a whole export. A new
// choice is one field of ExportSettings and one entry of ExportOptionTable.

#include "core/dither.h"
#include "core/placement.h"
#include "export/export_command.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace dithora {

struct ExportSettings {
    // Text targets: name the labels and head the text with equates (data_names.h).
    bool NameData = false;
    // The name given; empty: the picture's file name made a symbol (SymbolFromName).
    std::string Symbol;
    // Text targets: a C source instead of assembler text.
    bool CSource = false;
    BitOrder Order = BitOrder::MsbFirst;
    bool RowPad = false;
    bool FinalNewline = false;
    // Sprites: the picture is a sheet of cells of this size, "WxH"; empty: one picture. The choices
    // below mean something only with it.
    std::string SpriteCells;
    // A mask plane from transparency; set bits where opaque instead of transparent.
    bool Mask = false;
    bool MaskOpaque = false;
    // With the mask: transparent pixels written as this code in the layers, and no mask plane.
    std::optional<std::uint8_t> TransparentCode;
    // The order of a sprite's planes, "mask,1,2"; empty: the layers, then the mask.
    std::string Planes;
    bool RowInterleave = false;
    bool Dedup = false;
    bool TileMap = false;
    friend bool operator==(const ExportSettings&, const ExportSettings&) = default;

    bool Sprites() const { return !SpriteCells.empty(); }
};

// What an option's command-line arguments depend on beside its own value.
struct ExportContext {
    TExportTarget Target = TargetTextFile;
    // The symbol the export uses (SymbolOf), empty when none.
    std::string Symbol;
};

enum class OptionControl { CheckBox, Edit, Choice };

// A check box's state (0 or 1), a text box's text or the index of a choice's item.
using OptionValue = std::variant<int, std::string>;

struct ExportOption {
    std::string Name;    // the control's name
    std::string Caption; // the check box's text, or the text box's or the choice's label
    OptionControl Control;
    std::function<OptionValue(const ExportSettings&)> Get;
    std::function<void(ExportSettings&, const OptionValue&)> Set;
    // The dithora-convert arguments that make the same choice; none at the default.
    std::function<std::vector<std::string>(const ExportSettings&, const ExportContext&)> Arguments;
    // A choice's items, in the order of their indices.
    std::vector<std::string> Items{};
};

// The options in the order the dialog shows them (and Tab visits them).
const std::vector<ExportOption>& ExportOptionTable();

// The symbol an export with these settings uses for a picture file: for named data or a C source the
// given one, else the file's name made a symbol; empty when the export names nothing.
std::string SymbolOf(const ExportSettings& settings, TExportTarget target, const std::string& picturePath);
// Why these settings can't export the picture (a symbol that is none); nothing when they can.
std::optional<std::string> SettingsRefusal(const ExportSettings& settings, TExportTarget target,
                                           const std::string& picturePath);
// Why these settings can't make sprites of a picture of colorCount levels written as codes (empty:
// each level its own) and exported this way (compressed: with RLE or ZX0), in the command line's
// reasons; nothing when they can, or make none.
std::optional<std::string> SpriteRefusal(const ExportSettings& settings, TExportTarget target,
                                         bool compressed, int colorCount,
                                         std::span<const std::uint8_t> codes);
// The data choices the export builds with.
DataChoices DataChoicesOf(const ExportSettings& settings, TExportTarget target,
                          const std::string& picturePath);

// Everything a desktop export is made of, for the command that repeats it.
struct DesktopExport {
    std::string PicturePath;
    int Brightness = 0;
    int Contrast = 100;
    int ColorCount = 4;
    // The screen's own shades (Screen grays...), white first; empty for the evenly spaced ones.
    std::vector<std::uint8_t> Shades;
    // The bit code written for each level (Screen grays...); empty for each level's own index.
    std::vector<std::uint8_t> Codes;
    TDitherMode Dither = TDitherMode::None;
    bool Inverted = false;
    // How the picture was placed on the screen (as applied to this picture).
    Placement Placed;
    ExportChoices Choices;
    bool Rle = false;
    // ZX0 streams; the export then ignores Rle.
    bool Zx0 = false;
    ExportSettings Settings;
    // The file a file target writes; ignored for the clipboard, whose text goes to standard output.
    std::string OutputPath;
};

// The dithora-convert arguments, without the program's name, that make the same export from the same
// picture file: each setting that is not the command line's default, then -o and the picture.
std::vector<std::string> CommandLineArguments(const DesktopExport& desktop);
// The argument as a POSIX shell reads it back unchanged: bare when it holds only characters no shell
// treats specially, else in single quotes (a quote inside as '\'').
std::string ShellQuoted(const std::string& argument);
// "dithora-convert" and the arguments, each quoted, separated by spaces.
std::string CommandLineText(const DesktopExport& desktop);

} // namespace dithora
