/*
 * Describes the export settings as a table of controls, refuses settings that can't be exported,
 * and spells an export as the dithora-convert command that matches it. Each table entry pairs
 * reading and storing a setting with the arguments it adds, so CommandLineArguments can walk the
 * table after adding what the table doesn't cover. SymbolOf decides the name for the refusal, the
 * data choices and the command alike. SettingsRefusal and SpriteRefusal only report; the other
 * functions here don't call them, so the caller has to ask first.
 */
#include "ui/export_options.h"

#include "core/shade.h"
#include "core/sprite_sheet.h"
#include "export/c_writer.h"
#include "export/data_names.h"
#include "export/gray_choices.h"
#include "export/sprite_layout.h"
#include "export/sprite_spelling.h"
#include "file_writing/escape.h"
#include "ui/picture_placing.h"

#include <filesystem>

namespace dithora {

namespace {

bool IsTextTarget(TExportTarget target) {
    return target == TargetTextFile || target == TargetClipboard;
}

// A value of the other kind reads as 0, an unchecked box or the first item of a choice, instead of
// the exception std::get would throw.
int Flag(const OptionValue& value) {
    return std::holds_alternative<int>(value) ? std::get<int>(value) : 0;
}

std::string Text(const OptionValue& value) {
    return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : std::string();
}

// A check box for a flag of the settings, given on the command line as arguments when set (and only
// for the text targets when textOnly).
ExportOption FlagOption(std::string name, std::string caption, bool ExportSettings::*flag,
                        std::vector<std::string> arguments, bool textOnly) {
    // The member pointer lets one set of functions serve any bool field: the first reads it as 1
    // or 0, the second stores any nonzero value as true, and the third gives the arguments.
    return {std::move(name),
            std::move(caption),
            OptionControl::CheckBox,
            [flag](const ExportSettings& settings) { return OptionValue(settings.*flag ? 1 : 0); },
            [flag](ExportSettings& settings, const OptionValue& value) { settings.*flag = Flag(value) != 0; },
            [flag, arguments, textOnly](const ExportSettings& settings, const ExportContext& context) {
                // A text-only flag stays set in the settings when the target is a binary file, but
                // adds no arguments there.
                const bool applies = !textOnly || IsTextTarget(context.Target);
                return settings.*flag && applies ? arguments : std::vector<std::string>{};
            }};
}

// A check box of the sprite choices: its arguments only for sprites.
ExportOption SpriteFlagOption(std::string name, std::string caption, bool ExportSettings::*flag,
                              std::vector<std::string> arguments) {
    ExportOption option = FlagOption(std::move(name), std::move(caption), flag, std::move(arguments), false);
    // The new function holds a copy of the old one, taken before the assignment replaces it.
    // Capturing option by reference instead would make it call itself without end.
    option.Arguments = [arguments = option.Arguments](const ExportSettings& settings,
                                                      const ExportContext& context) {
        return settings.Sprites() ? arguments(settings, context) : std::vector<std::string>{};
    };
    return option;
}

// A text box of the sprite choices, given on the command line as option and text when not empty.
ExportOption SpriteTextOption(std::string name, std::string caption, std::string ExportSettings::*field,
                              std::string argument) {
    return {std::move(name),
            std::move(caption),
            OptionControl::Edit,
            [field](const ExportSettings& settings) { return OptionValue(settings.*field); },
            [field](ExportSettings& settings, const OptionValue& value) { settings.*field = Text(value); },
            [field, argument](const ExportSettings& settings, const ExportContext&) {
                return settings.Sprites() && !(settings.*field).empty()
                           ? std::vector<std::string>{argument, settings.*field}
                           : std::vector<std::string>{};
            }};
}

// The transparent code's choice: item 0 the mask plane, item c + 1 code c.
ExportOption TransparentCodeOption() {
    ExportOption option{"ComboTransparentCode",
                        "Transparent pixels:",
                        OptionControl::Choice,
                        [](const ExportSettings& settings) {
                            // Shifted by one to leave item 0 free: code 3 is shown as item 4, and
                            // choosing item 4 stores 3 again.
                            return OptionValue(settings.TransparentCode ? *settings.TransparentCode + 1 : 0);
                        },
                        [](ExportSettings& settings, const OptionValue& value) {
                            const int item = Flag(value);
                            settings.TransparentCode =
                                item > 0 && item <= MaxColorCount
                                    ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(item - 1))
                                    : std::nullopt;
                        },
                        [](const ExportSettings& settings, const ExportContext&) {
                            // Code 0 is a real choice, so the optional is tested and not the
                            // number in it. to_string widens the byte to an int, which gives "3"
                            // as digits.
                            return settings.Sprites() && settings.TransparentCode
                                       ? std::vector<std::string>{"--transparent-code",
                                                                  std::to_string(*settings.TransparentCode)}
                                       : std::vector<std::string>{};
                        }};
    option.Items.push_back("In the mask plane");
    for (int code = 0; code < MaxColorCount; ++code) {
        option.Items.push_back("Code " + std::to_string(code) + ", no mask plane");
    }
    return option;
}

} // namespace

const std::vector<ExportOption>& ExportOptionTable() {
    // Built on the first call and kept for the run, so the reference returned stays valid. The
    // order of the entries is the order of their arguments in the command.
    static const std::vector<ExportOption> table = {
        FlagOption("CheckBoxNameData", "Name the labels and sizes (text targets)", &ExportSettings::NameData,
                   {}, true),
        {"EditSymbol", "Symbol:", OptionControl::Edit,
         [](const ExportSettings& settings) { return OptionValue(settings.Symbol); },
         [](ExportSettings& settings, const OptionValue& value) { settings.Symbol = Text(value); },
         [](const ExportSettings&, const ExportContext& context) {
             // The context holds the name in use, not the box's text: it is empty when nothing is
             // named, and made from the picture's file name when the box is empty. The naming
             // check box has no arguments of its own because this option speaks for it.
             return context.Symbol.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{"--symbol", context.Symbol};
         }},
        FlagOption("CheckBoxCSource", "C source (.c) instead of assembler text", &ExportSettings::CSource, {},
                   true),
        {"CheckBoxLsbFirst", "Leftmost pixel in bit 0 (LSB first)", OptionControl::CheckBox,
         [](const ExportSettings& settings) {
             return OptionValue(settings.Order == BitOrder::LsbFirst ? 1 : 0);
         },
         [](ExportSettings& settings, const OptionValue& value) {
             settings.Order = Flag(value) != 0 ? BitOrder::LsbFirst : BitOrder::MsbFirst;
         },
         [](const ExportSettings& settings, const ExportContext&) {
             return settings.Order == BitOrder::LsbFirst ? std::vector<std::string>{"--bit-order", "lsb"}
                                                         : std::vector<std::string>{};
         }},
        FlagOption("CheckBoxRowPad", "Each row starts on a new byte (padded rows)", &ExportSettings::RowPad,
                   {"--row-pad"}, false),
        FlagOption("CheckBoxFinalNewline", "Line break after the last line (text targets)",
                   &ExportSettings::FinalNewline, {"--final-newline"}, true),
        SpriteTextOption("EditSpriteCells", "Sprites (WxH):", &ExportSettings::SpriteCells, "--sprite"),
        SpriteFlagOption("CheckBoxMask", "Mask from transparency (sprites)", &ExportSettings::Mask,
                         {"--mask"}),
        SpriteFlagOption("CheckBoxMaskOpaque", "Mask bits set where opaque (sprites)",
                         &ExportSettings::MaskOpaque, {"--mask-polarity", "opaque"}),
        TransparentCodeOption(),
        SpriteTextOption("EditPlanes", "Planes (mask,1,2):", &ExportSettings::Planes, "--planes"),
        SpriteFlagOption("CheckBoxRowInterleave", "Planes interleaved row by row (sprites)",
                         &ExportSettings::RowInterleave, {"--interleave", "row"}),
        SpriteFlagOption("CheckBoxDedup", "Identical sprites written once", &ExportSettings::Dedup,
                         {"--dedup"}),
        SpriteFlagOption("CheckBoxTileMap", "A tile map of the unique tiles", &ExportSettings::TileMap,
                         {"--tilemap"}),
    };
    return table;
}

std::string SymbolOf(const ExportSettings& settings, TExportTarget target, const std::string& picturePath) {
    // Sprites are always named, in their table and equates.
    if (!IsTextTarget(target) || !(settings.NameData || settings.CSource || settings.Sprites())) {
        return {};
    }
    if (!settings.Symbol.empty()) {
        return settings.Symbol;
    }
    // Only the last part without its extension counts, so "art/hero.png" is handed on as "hero".
    return SymbolFromName(std::filesystem::path(picturePath).stem().string());
}

std::optional<std::string> SettingsRefusal(const ExportSettings& settings, TExportTarget target,
                                           const std::string& picturePath) {
    // This must stay the same test as in SymbolOf. That function returns an empty string when
    // nothing is named, and it would otherwise be judged as a symbol here.
    if (!IsTextTarget(target) || !(settings.NameData || settings.CSource || settings.Sprites())) {
        return std::nullopt;
    }
    const std::string symbol = SymbolOf(settings, target, picturePath);
    if (!IsValidSymbol(symbol)) {
        return InvalidSymbolText(symbol);
    }
    return std::nullopt;
}

std::optional<std::string> SpriteRefusal(const ExportSettings& settings, TExportTarget target,
                                         bool compressed, int colorCount,
                                         std::span<const std::uint8_t> codes) {
    if (!settings.Sprites()) {
        return std::nullopt;
    }
    const auto cells = ParseCellSize(settings.SpriteCells);
    if (!cells || cells->first > MaxSpriteWidth || cells->second > MaxSpriteHeight) {
        return "invalid sprite size '" + Escaped(settings.SpriteCells) + "': use WxH, from 1x1 to " +
               std::to_string(MaxSpriteWidth) + "x" + std::to_string(MaxSpriteHeight);
    }
    if (compressed) {
        return std::string("compression can't be used with sprites: sprites are written unencoded, at fixed "
                           "sizes, for routines that draw straight from them");
    }
    if (settings.Dedup && settings.TileMap) {
        return std::string(
            "identical sprites written once and a tile map: a tile map's tiles are written once "
            "already, choose one of them");
    }
    // Both being set was refused above, so whichever is set here is the one the message names.
    if (target == TargetBinaryFile && (settings.Dedup || settings.TileMap)) {
        return std::string(settings.Dedup ? "identical sprites written once" : "a tile map") +
               " needs a text or C output: a binary file of sprites has no table to share them through";
    }
    // A transparent code needs the mask to tell which pixels get it, and replaces the mask plane,
    // so a polarity for that plane contradicts it.
    if (settings.TransparentCode) {
        if (!settings.Mask) {
            return std::string("--transparent-code needs --mask");
        }
        if (settings.MaskOpaque) {
            return std::string(
                "--mask-polarity has no meaning with --transparent-code: no mask plane is written");
        }
        const GrayChoices grays{colorCount, true, {}, std::vector<std::uint8_t>(codes.begin(), codes.end())};
        if (auto problem = TransparentCodeProblem(grays, *settings.TransparentCode)) {
            return problem;
        }
    }
    if (!settings.Planes.empty()) {
        const auto planes = ParsePlanes(settings.Planes);
        if (!planes) {
            return "invalid planes '" + Escaped(settings.Planes) +
                   "': use mask and the layer numbers 1 to 3, each once, e.g. mask,1,2";
        }
        // The third argument says whether there is a mask plane to place: not when a transparent
        // code stands for it. BuildSprites uses the same rule for its default planes.
        if (auto problem = PlanesProblem(*planes, colorCount, settings.Mask && !settings.TransparentCode)) {
            // The reason names the command line's option; here it is the Planes box.
            constexpr std::string_view option = "--planes";
            if (problem->starts_with(option)) {
                problem->replace(0, option.size(), "the planes");
            }
            return problem;
        }
    }
    return std::nullopt;
}

DataChoices DataChoicesOf(const ExportSettings& settings, TExportTarget target,
                          const std::string& picturePath) {
    DataChoices data;
    data.Symbol = SymbolOf(settings, target, picturePath);
    // The two text choices are switched off for a binary file without being lost from the
    // settings, while bit order and row padding are passed on for every target.
    data.FinalNewline = IsTextTarget(target) && settings.FinalNewline;
    data.Layout = DataLayout{settings.Order, settings.RowPad};
    data.CSource = IsTextTarget(target) && settings.CSource;
    return data;
}

// Settings go in only where they differ from the values tested below, so 8 levels with contrast
// 120 and all else untouched starts "-l 8 -c 120". The values skipped have to be the ones
// dithora-convert starts from, or the command would give another result.
std::vector<std::string> CommandLineArguments(const DesktopExport& desktop) {
    std::vector<std::string> args;
    const auto add = [&args](std::initializer_list<std::string> more) { args.insert(args.end(), more); };
    if (desktop.ColorCount != 4) {
        add({"-l", std::to_string(desktop.ColorCount)});
    }
    if (!desktop.Shades.empty()) {
        add({"--shades", NumberListText(desktop.Shades)});
    }
    if (!desktop.Codes.empty()) {
        add({"--codes", NumberListText(desktop.Codes)});
    }
    if (desktop.Brightness != 0) {
        add({"-b", std::to_string(desktop.Brightness)});
    }
    if (desktop.Contrast != 100) {
        add({"-c", std::to_string(desktop.Contrast)});
    }
    if (desktop.Dither != TDitherMode::None) {
        add({"--dither", std::string(DitherModeName(desktop.Dither))});
    }
    if (desktop.Inverted) {
        add({"--invert"});
    }
    // Placement on a screen has no meaning for a sheet that is cut whole into cells.
    if (!desktop.Settings.Sprites()) {
        const std::vector<std::string> placement = PlacementArguments(desktop.Placed);
        args.insert(args.end(), placement.begin(), placement.end());
    }
    const TExportTarget target = desktop.Choices.ExportTarget;
    const bool c = IsTextTarget(target) && desktop.Settings.CSource;
    // The command line takes the format from the output's name unless told: .bin binary, else asm.
    const bool binaryName = std::filesystem::path(desktop.OutputPath).extension() == ".bin";
    // The C check box adds nothing through the table, so its format is given here. A binary export
    // named "tiles.dat" gets "-f bin" and an assembler one named "tiles.bin" gets "-f asm"; an
    // assembler one named "tiles.asm" needs neither.
    if (c) {
        add({"-f", "c"});
    } else if (target == TargetClipboard) {
        add({"-f", "clip"});
    } else if (target == TargetTextFile && binaryName) {
        add({"-f", "asm"});
    } else if (target == TargetBinaryFile && !binaryName) {
        add({"-f", "bin"});
    }
    if (IsTextTarget(target) && !c && desktop.Choices.AsmDialect != DialectZ80) {
        add({"-d", "68k"});
    }
    // One compression option at most goes in: none for sprites even if a flag is set, and ZX0
    // before RLE if both are.
    if (desktop.Settings.Sprites()) {
        // Sprites are written unencoded and from the whole sheet.
    } else if (desktop.Zx0) {
        add({"--compress", "zx0"});
    } else if (desktop.Rle) {
        add({"-r"});
    }
    const ExportContext context{target, SymbolOf(desktop.Settings, target, desktop.PicturePath)};
    for (const ExportOption& option : ExportOptionTable()) {
        const std::vector<std::string> more = option.Arguments(desktop.Settings, context);
        args.insert(args.end(), more.begin(), more.end());
    }
    // The picture goes last, after "--", so that a name beginning with a dash isn't read as an
    // option.
    add({"-o", target == TargetClipboard ? std::string("-") : desktop.OutputPath, "--", desktop.PicturePath});
    return args;
}

std::string ShellQuoted(const std::string& argument) {
    // An empty argument must be quoted, or the shell would drop it. The list names the characters
    // that can stand bare, so a character not in it, such as a space, a tilde or a letter outside
    // ASCII, leads to quotes.
    const bool bare =
        !argument.empty() && argument.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                        "abcdefghijklmnopqrstuvwxyz"
                                                        "0123456789_@%+=:,./-") == std::string::npos;
    if (bare) {
        return argument;
    }
    std::string quoted = "'";
    for (const char c : argument) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so this closes them, adds an escaped
            // quote and opens them again: can't becomes 'can'\''t'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

std::string CommandLineText(const DesktopExport& desktop) {
    std::string text = "dithora-convert";
    // Each argument is quoted by itself, so that a shell splits the line back into the same list;
    // the picture my pic.png ends the line as 'my pic.png'.
    for (const std::string& argument : CommandLineArguments(desktop)) {
        text += ' ';
        text += ShellQuoted(argument);
    }
    return text;
}

} // namespace dithora
