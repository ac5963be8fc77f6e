/*
 * Turns the command line into Options or a one-line usage error. ExpandArgumentFiles comes first
 * and puts the lines of each @FILE in its place. ParseArguments then finds each option in one
 * table, lets Apply check and store its value, and notes in a set which options were given. When
 * every argument is read, it settles the gray levels and then checks the options against each
 * other, in that order because the checks use the settled levels. The first error found ends the
 * work. The remaining functions choose formats and extensions from names and build the help and
 * version texts.
 */
#include "cli/options.h"

#include "core/conversion_state.h"
#include "core/gray_presets.h"
#include "core/picture_placement.h"
#include "core/quantiser.h"
#include "export/data_names.h"
#include "export/gray_choices.h"
#include "export/layers.h"
#include "file_writing/escape.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace dithora::cli {

namespace {

// A new option needs an enumerator here, a row in OptionTable, a case in Apply or
// ApplySpriteOption and a line in HelpText. If the case is forgotten, the default of
// ApplySpriteOption accepts the option and nothing happens.
enum class OptionId {
    Output,
    Format,
    Levels,
    Shades,
    Codes,
    Gray,
    Brightness,
    Contrast,
    Dialect,
    Rle,
    Compress,
    Preview,
    Verify,
    Quiet,
    Help,
    Version,
    Unpack,
    Width,
    Height,
    Dither,
    Symbol,
    FinalNewline,
    Invert,
    BitOrder,
    RowPad,
    Crop,
    Fit,
    Sprite,
    SpriteOrder,
    Mask,
    MaskPolarity,
    Transparent,
    TransparentCode,
    Planes,
    Interleave,
    Dedup,
    TileMap,
    Frames,
    Join,
    Fill,
    Screen
};

// Long is the name without its two dashes. TakesValue decides how ParseArguments goes on: an
// option with a value may take up the next argument, and a flag written with "=value" is refused.
struct OptionSpec {
    OptionId Id;
    char Short; // 0: long form only
    std::string_view Long;
    bool TakesValue;
};

// Both lookups return the first row that matches, so every long name and every short letter must
// be unique. Apart from that, the order of the rows doesn't matter.
constexpr OptionSpec OptionTable[] = {
    {OptionId::Output, 'o', "output", true},
    {OptionId::Format, 'f', "format", true},
    {OptionId::Levels, 'l', "levels", true},
    {OptionId::Shades, 0, "shades", true},
    {OptionId::Codes, 0, "codes", true},
    {OptionId::Gray, 0, "gray", true},
    {OptionId::Brightness, 'b', "brightness", true},
    {OptionId::Contrast, 'c', "contrast", true},
    {OptionId::Dialect, 'd', "dialect", true},
    {OptionId::Rle, 'r', "rle", false},
    {OptionId::Compress, 0, "compress", true},
    {OptionId::Preview, 0, "preview", true},
    {OptionId::Verify, 0, "verify", false},
    {OptionId::Quiet, 'q', "quiet", false},
    {OptionId::Help, 'h', "help", false},
    {OptionId::Version, 0, "version", false},
    {OptionId::Unpack, 0, "unpack", false},
    {OptionId::Width, 0, "width", true},
    {OptionId::Height, 0, "height", true},
    {OptionId::Dither, 0, "dither", true},
    {OptionId::Symbol, 0, "symbol", true},
    {OptionId::FinalNewline, 0, "final-newline", false},
    {OptionId::Invert, 0, "invert", false},
    {OptionId::BitOrder, 0, "bit-order", true},
    {OptionId::RowPad, 0, "row-pad", false},
    {OptionId::Crop, 0, "crop", true},
    {OptionId::Fit, 0, "fit", false},
    {OptionId::Sprite, 0, "sprite", true},
    {OptionId::SpriteOrder, 0, "sprite-order", true},
    {OptionId::Mask, 0, "mask", false},
    {OptionId::MaskPolarity, 0, "mask-polarity", true},
    {OptionId::Transparent, 0, "transparent", true},
    {OptionId::TransparentCode, 0, "transparent-code", true},
    {OptionId::Planes, 0, "planes", true},
    {OptionId::Interleave, 0, "interleave", true},
    {OptionId::Dedup, 0, "dedup", false},
    {OptionId::TileMap, 0, "tilemap", false},
    {OptionId::Frames, 0, "frames", false},
    {OptionId::Join, 0, "join", false},
    {OptionId::Fill, 0, "fill", false},
    {OptionId::Screen, 0, "screen", true},
};

// The name must match in full and in case: "--lev" isn't accepted for "--levels". An empty name,
// as in "--=4", matches no row and becomes an unknown option.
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
        // Rows without a short letter hold 0. They are skipped explicitly, because an argument
        // file can contain a zero byte, which would otherwise match the first of them.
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
    // std::from_chars reads a minus sign but no plus, so the plus is removed by hand. The check
    // for a minus after it refuses "+-5", which would otherwise be read as -5; in "++5" the second
    // plus makes from_chars fail.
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
    // The error covers texts without digits and numbers beyond int. The end pointer covers what
    // follows the digits: "12x" parses as 12 but stops one character early.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Malformed text and a number outside low..high both give nothing, so the caller can't tell them
// apart. RangeError words its message to fit both. The two bounds are themselves allowed.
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
    // Only A to Z change, by adding 32 ('B' is 66 and becomes 'b', 98). Unlike std::tolower this
    // doesn't depend on the locale, and the bytes of a UTF-8 name stay as they are.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower;
}

// Far beyond any picture a loader takes, small enough that X + W can't overflow.
constexpr int MaxCropCoordinate = 1'000'000;

// "X,Y,W,H": four whole numbers, nothing around them.
std::optional<CropRect> ParseCrop(std::string_view text) {
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const auto comma = text.find(',');
        // The first three parts must be followed by a comma and the last must not. "1,2,3" fails
        // at the third part, where no comma is left, and "1,2,3,4,5" fails at the fourth, where
        // one still is.
        if ((i < 3) != (comma != std::string_view::npos)) {
            return std::nullopt;
        }
        const std::string_view part = text.substr(0, comma);
        // X and Y (parts 0 and 1) may be 0, while W and H must be at least 1, so a crop that
        // parses has an area.
        const auto value = ParseInRange(part, i < 2 ? 0 : 1, MaxCropCoordinate);
        // ParseInteger would accept a plus sign, which this form doesn't allow. Reading the first
        // character is valid because a part that gave a value isn't empty.
        if (!value || part.front() == '+') {
            return std::nullopt;
        }
        values[i] = *value;
        text = i < 3 ? text.substr(comma + 1) : std::string_view();
    }
    return CropRect{values[0], values[1], values[2], values[3]};
}

// "WxH": the screen's width 1..240 and height 1..128.
std::optional<ScreenSize> ParseScreen(std::string_view text) {
    // The text is split at the first x of either case. "96x64" gives 96 and 64; in "96x64x2" the
    // second half is "64x2", which ParseInRange refuses. An x at either end leaves a half empty
    // and is refused at once.
    const auto by = text.find_first_of("xX");
    if (by == std::string_view::npos || by == 0 || by + 1 == text.size()) {
        return std::nullopt;
    }
    const std::string_view w = text.substr(0, by);
    const std::string_view h = text.substr(by + 1);
    const auto width = ParseInRange(w, 1, MaxImageWidth);
    const auto height = ParseInRange(h, 1, MaxImageHeight);
    if (!width || !height || w.front() == '+' || h.front() == '+') {
        return std::nullopt;
    }
    return ScreenSize{*width, *height};
}

std::string NumberList(std::span<const std::uint8_t> values) {
    return NumberListText(values);
}

std::string PresetNames() {
    std::string names;
    for (std::size_t i = 0; i < std::size(GrayPresets); ++i) {
        // The first name gets no separator, the last gets " or " and those between get a comma, so
        // three names read "a, b or c". The first is tested before the last, so that a list of one
        // name has no separator either.
        names += i == 0 ? "" : i + 1 == std::size(GrayPresets) ? " or " : ", ";
        names += GrayPresets[i].Name;
    }
    return names;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    // The length is compared first: for a text shorter than the suffix the subtraction would wrap
    // round, and substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Takes the options that Apply has no case for. It judges each value by itself; whether the
// options fit together is left to CheckSprites, because an option that decides it may still follow
// on the command line.
std::optional<std::string> ApplySpriteOption(SpriteOptions& sprite, OptionId id, std::string_view value) {
    switch (id) {
    case OptionId::Sprite: {
        const auto size = ParseCellSize(value);
        // ParseCellSize only reads the form WxH here; the upper limits for a sprite are applied in
        // this test. Both sides are checked before either is stored, so a refused size leaves the
        // options unchanged.
        if (!size || size->first > MaxSpriteWidth || size->second > MaxSpriteHeight) {
            return "invalid sprite size " + Quoted(value) + ": use WxH, from 1x1 to " +
                   std::to_string(MaxSpriteWidth) + "x" + std::to_string(MaxSpriteHeight);
        }
        sprite.CellWidth = size->first;
        sprite.CellHeight = size->second;
        return std::nullopt;
    }
    case OptionId::SpriteOrder:
        if (value != "rows" && value != "columns") {
            return "invalid sprite order " + Quoted(value) + ": use rows or columns";
        }
        sprite.Order = value == "rows" ? SpriteOrder::Rows : SpriteOrder::Columns;
        return std::nullopt;
    case OptionId::Mask:
        sprite.Mask = true;
        return std::nullopt;
    case OptionId::MaskPolarity:
        if (value != "transparent" && value != "opaque") {
            return "invalid mask polarity " + Quoted(value) + ": use transparent or opaque";
        }
        sprite.Polarity = value == "transparent" ? MaskPolarity::Transparent : MaskPolarity::Opaque;
        return std::nullopt;
    case OptionId::Transparent: {
        const auto colour = ParseColour(value);
        if (!colour) {
            return "invalid transparent colour " + Quoted(value) + ": use six hex digits RRGGBB, e.g. ff00ff";
        }
        sprite.TransparentColour = *colour;
        return std::nullopt;
    }
    case OptionId::TransparentCode: {
        // This is the range of codes for the largest number of levels. Whether the code suits the
        // levels and codes of this command line is checked in CheckSprites, once those are
        // settled.
        const auto code = ParseInRange(value, 0, MaxColorCount - 1);
        if (!code) {
            return "invalid transparent code " + Quoted(value) + ": use a code from 0 to " +
                   std::to_string(MaxColorCount - 1);
        }
        sprite.TransparentCode = static_cast<std::uint8_t>(*code);
        return std::nullopt;
    }
    case OptionId::Planes: {
        const auto planes = ParsePlanes(value);
        if (!planes) {
            return "invalid planes " + Quoted(value) +
                   ": use mask and the layer numbers 1 to 3, each once, e.g. mask,1,2";
        }
        sprite.Planes = *planes;
        return std::nullopt;
    }
    case OptionId::Interleave:
        if (value != "plane" && value != "row") {
            return "invalid interleave " + Quoted(value) + ": use plane or row";
        }
        sprite.Interleave = value == "plane" ? PlaneInterleave::Plane : PlaneInterleave::Row;
        return std::nullopt;
    case OptionId::Dedup:
        // --dedup and --tilemap write the same field, so the later one would replace the earlier.
        // CheckSprites therefore looks in the set of given options to notice that both were used.
        sprite.Grouping = SpriteGrouping::Dedup;
        return std::nullopt;
    case OptionId::TileMap:
        sprite.Grouping = SpriteGrouping::TileMap;
        return std::nullopt;
    case OptionId::Frames:
        sprite.Frames = true;
        return std::nullopt;
    case OptionId::Join:
        sprite.Join = true;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Applies one option with its value (empty for flags); the error text if the value is refused.
std::optional<std::string> Apply(Options& options, const OptionSpec& spec, std::string_view value) {
    switch (spec.Id) {
    case OptionId::Output:
        // An empty value can come from "--output=" or from an empty argument in quotes. It is
        // refused here because later checks take any stored Output as a usable name.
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
        } else if (value == "c") {
            options.Format = OutputFormat::C;
        } else {
            return "invalid format " + Quoted(value) + ": use asm, clip, bin or c";
        }
        return std::nullopt;
    case OptionId::Levels: {
        const auto levels = ParseInteger(value);
        if (!levels || !IsColorCount(*levels)) {
            return "invalid levels " + Quoted(value) + ": use a whole number from 2 to 8";
        }
        options.Levels = *levels;
        // Levels alone can't show whether the user chose the number, as it has a default.
        // SettleGrays and the check for --unpack need to know, so the choice is recorded beside
        // it.
        options.LevelsGiven = true;
        return std::nullopt;
    }
    case OptionId::Shades: {
        auto shades = ParseShades(value);
        // ParseShades returns either the list or the text of its refusal, which is passed on
        // unchanged. --codes below works in the same way.
        if (auto* refusal = std::get_if<std::string>(&shades)) {
            return *refusal;
        }
        options.Shades = std::move(std::get<std::vector<std::uint8_t>>(shades));
        return std::nullopt;
    }
    case OptionId::Codes: {
        auto codes = ParseCodes(value);
        if (auto* refusal = std::get_if<std::string>(&codes)) {
            return *refusal;
        }
        options.Codes = std::move(std::get<std::vector<std::uint8_t>>(codes));
        return std::nullopt;
    }
    case OptionId::Gray: {
        // Only the name is checked here. ParseArguments keeps it and SettleGrays applies it after
        // the last argument, so "--gray NAME --levels 3" and "--levels 3 --gray NAME" give the
        // same result.
        const auto preset = GrayPresetNamed(value);
        if (!preset) {
            return "invalid gray " + Quoted(value) + ": use " + PresetNames();
        }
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
        // Rle and Zx0 are two flags for one choice, so setting one clears the other and the last
        // option wins: "--compress zx0 -r" ends with run-length encoding.
        options.Zx0 = false;
        return std::nullopt;
    case OptionId::Compress:
        if (value != "none" && value != "rle" && value != "zx0") {
            return "invalid compression " + Quoted(value) + ": use none, rle or zx0";
        }
        // Both flags are assigned, not just set, so that "none" also undoes an earlier -r or
        // --compress.
        options.Rle = value == "rle";
        options.Zx0 = value == "zx0";
        return std::nullopt;
    case OptionId::Preview:
        // The ending decides the picture type, so a name without a known one is refused before any
        // work is done.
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
        // A sheet of sprites may be larger than a single picture, and --sprite may still follow
        // this option. So the larger limit applies here, and CheckSprites narrows it to
        // MaxImageWidth when no sprites are written. The height is handled likewise.
        const auto width = ParseInRange(value, 1, MaxSheetSide);
        if (!width) {
            return RangeError("width", value, 1, MaxImageWidth);
        }
        options.Width = *width;
        return std::nullopt;
    }
    case OptionId::Height: {
        const auto height = ParseInRange(value, 1, MaxSheetSide);
        if (!height) {
            return RangeError("height", value, 1, MaxImageHeight);
        }
        options.Height = *height;
        return std::nullopt;
    }
    case OptionId::Symbol:
        // The symbol becomes part of labels and C names in the output, so it has to be a valid
        // name there. The refusal shows it with control characters escaped.
        if (!IsValidSymbol(value)) {
            return InvalidSymbolText(Escaped(value));
        }
        options.Symbol = std::string(value);
        return std::nullopt;
    case OptionId::FinalNewline:
        options.FinalNewline = true;
        return std::nullopt;
    case OptionId::Invert:
        options.Invert = true;
        return std::nullopt;
    case OptionId::BitOrder:
        if (value == "msb") {
            options.Layout.Order = BitOrder::MsbFirst;
        } else if (value == "lsb") {
            options.Layout.Order = BitOrder::LsbFirst;
        } else {
            return "invalid bit order " + Quoted(value) + ": use msb or lsb";
        }
        return std::nullopt;
    case OptionId::RowPad:
        options.Layout.RowPad = true;
        return std::nullopt;
    case OptionId::Crop: {
        const auto crop = ParseCrop(value);
        if (!crop) {
            return "invalid crop " + Quoted(value) +
                   ": use X,Y,W,H, whole numbers with X and Y from 0 and W and H from 1, up to " +
                   std::to_string(MaxCropCoordinate);
        }
        options.Crop = *crop;
        return std::nullopt;
    }
    case OptionId::Fit:
        options.Fit = true;
        return std::nullopt;
    case OptionId::Fill:
        options.Fill = true;
        return std::nullopt;
    case OptionId::Screen: {
        const auto screen = ParseScreen(value);
        if (!screen) {
            return "invalid screen size " + Quoted(value) + ": use WxH, W from 1 to " +
                   std::to_string(MaxImageWidth) + " and H from 1 to " + std::to_string(MaxImageHeight) +
                   ", e.g. 96x64";
        }
        options.Screen = *screen;
        return std::nullopt;
    }
    default:
        // What isn't handled above belongs to the sprites and is stored in their own group of
        // options.
        return ApplySpriteOption(options.Sprites, spec.Id, value);
    }
    return std::nullopt;
}

// The rules of the sprite options, and the sizes --width and --height may have.
std::optional<std::string> CheckSprites(const Options& options, const std::set<OptionId>& given) {
    const SpriteOptions& sprite = options.Sprites;
    if (!options.WritesSprites()) {
        // The set of given options is searched, not the values: "--sprite-order rows" stores the
        // default, so the value wouldn't show that the option was used. With several such options,
        // the message names the first in this table, not the first on the command line.
        constexpr std::pair<OptionId, std::string_view> needSprite[] = {
            {OptionId::SpriteOrder, "--sprite-order"},
            {OptionId::Mask, "--mask"},
            {OptionId::MaskPolarity, "--mask-polarity"},
            {OptionId::Transparent, "--transparent"},
            {OptionId::TransparentCode, "--transparent-code"},
            {OptionId::Planes, "--planes"},
            {OptionId::Interleave, "--interleave"},
            {OptionId::Dedup, "--dedup"},
            {OptionId::TileMap, "--tilemap"},
            {OptionId::Join, "--join"},
        };
        for (const auto& [id, name] : needSprite) {
            if (given.contains(id)) {
                return std::string(name) + " needs --sprite WxH or --frames";
            }
        }
        // An empty optional compares less than any number, so a missing --width passes here. A
        // width between the two limits got through Apply, and without sprites it is refused at
        // this point.
        if (options.Width > MaxImageWidth) {
            return RangeError("width", std::to_string(*options.Width), 1, MaxImageWidth);
        }
        if (options.Height > MaxImageHeight) {
            return RangeError("height", std::to_string(*options.Height), 1, MaxImageHeight);
        }
        return std::nullopt;
    }
    // These three options describe the transparency that --mask turns on. The polarity has a
    // default, so only the set of given options can tell that it was asked for. If several were
    // given, the message names the colour first, then the code, then the polarity.
    if (!sprite.Mask && (given.contains(OptionId::MaskPolarity) || given.contains(OptionId::Transparent) ||
                         given.contains(OptionId::TransparentCode))) {
        return std::string(given.contains(OptionId::Transparent)       ? "--transparent"
                           : given.contains(OptionId::TransparentCode) ? "--transparent-code"
                                                                       : "--mask-polarity") +
               " needs --mask";
    }
    // With a transparent code the transparency is written into the layers themselves. There is no
    // mask plane then whose bits a polarity could turn over.
    if (sprite.TransparentCode && given.contains(OptionId::MaskPolarity)) {
        return "--mask-polarity has no meaning with --transparent-code: no mask plane is written";
    }
    if (given.contains(OptionId::Dedup) && given.contains(OptionId::TileMap)) {
        return "--dedup and --tilemap: a tile map's tiles are written once already, give one of them";
    }
    // --frames alone is enough to write sprites, so --tilemap can get this far without a tile
    // size. This test asks for the size itself.
    if (sprite.Grouping == SpriteGrouping::TileMap && !options.SpriteSheet()) {
        return "--tilemap needs --sprite WxH: the size of the map's tiles";
    }
    if (sprite.Grouping == SpriteGrouping::TileMap && (sprite.Frames || sprite.Join)) {
        return std::string(sprite.Frames ? "--frames" : "--join") +
               " can't be used with --tilemap: a map is one picture";
    }
    // Reading back needs the cell size from --sprite, and frames or joined inputs can't be
    // separated again into their sources here. This is checked before the general --unpack rules,
    // as CheckCombination calls CheckSprites first.
    if (options.Unpack && (sprite.Frames || sprite.Join || !options.SpriteSheet())) {
        return "--unpack reads sprites back with --sprite WxH alone, the size of the sprites";
    }
    if (sprite.Join && options.Preview) {
        return "--join has no --preview: give it for one input at a time";
    }
    // Outputs are named after their input by default, but with --join several inputs share one
    // output, so there is no single input to name it after.
    if (sprite.Join && !options.Output) {
        return "--join needs --output FILE: the one file all the sprites go to";
    }
    // The value is tested here, not the set of given options, so "--sprite-order rows" is accepted
    // with a tile map: it asks for the order the map uses anyway.
    if (sprite.Grouping == SpriteGrouping::TileMap && sprite.Order == SpriteOrder::Columns) {
        return "--tilemap reads the map in rows: --sprite-order columns has no meaning with it";
    }
    if (options.Rle || options.Zx0) {
        // A drawing routine reads a sprite where the table points and its size is fixed; an encoded
        // sprite would have to be decoded into a buffer first, and sprites this small seldom shrink.
        const std::string what = given.contains(OptionId::Rle) ? "--rle"
                                 : options.Zx0                 ? "--compress zx0"
                                                               : "--compress rle";
        return what + " can't be used with --sprite: sprites are written unencoded, at fixed sizes, for "
                      "routines that draw straight from them";
    }
    if (sprite.TransparentCode) {
        // The levels, shades and codes passed on are the final ones, as ParseArguments settles
        // them before it calls the checks. Called earlier, this could approve a code that a preset
        // or a later --levels makes unsuitable.
        if (auto problem =
                TransparentCodeProblem({options.Levels, options.LevelsGiven, options.Shades, options.Codes},
                                       *sprite.TransparentCode)) {
            return problem;
        }
    }
    // Each of these picks or scales part of a picture, while a sheet is cut into cells as a whole.
    // If several were given, the message names the first in the order crop, fit, fill, screen.
    if (options.Crop || options.Fit || options.Fill || given.contains(OptionId::Screen)) {
        return std::string(options.Crop   ? "--crop"
                           : options.Fit  ? "--fit"
                           : options.Fill ? "--fill"
                                          : "--screen") +
               " has no meaning with --sprite: the whole sheet is cut";
    }
    // An empty list means that --planes wasn't given, and the default order needs no check. The
    // last argument tells whether a mask plane exists: with --mask it does, unless a transparent
    // code takes its place.
    if (!sprite.Planes.empty()) {
        if (auto problem =
                PlanesProblem(sprite.Planes, options.Levels, sprite.Mask && !sprite.TransparentCode)) {
            return problem;
        }
    }
    // Shared sprites are found through the table or the map, which only text and C outputs have.
    // Without it, a reader of the file couldn't tell which cell uses which sprite.
    if (options.Format == OutputFormat::Bin && sprite.Grouping != SpriteGrouping::Every) {
        return std::string(sprite.Grouping == SpriteGrouping::Dedup ? "--dedup" : "--tilemap") +
               " needs a text or C output: a binary file of sprites has no table to share them through";
    }
    return std::nullopt;
}

// The level count, shades and codes from --levels, --shades, --codes and --gray together.
std::optional<std::string> SettleGrays(Options& options, std::optional<std::string_view> presetName) {
    // The shared SettleGrays works on a GrayChoices, so the four fields are copied in and written
    // back afterwards, even when there is a problem; ParseArguments then drops the options. The
    // qualified name calls the function of the outer namespace instead of this one. The preset
    // name was checked in Apply.
    GrayChoices grays{options.Levels, options.LevelsGiven, options.Shades, options.Codes};
    auto problem = dithora::SettleGrays(grays, presetName ? GrayPresetNamed(*presetName) : std::nullopt);
    options.Levels = grays.Levels;
    options.LevelsGiven = grays.LevelsGiven;
    options.Shades = std::move(grays.Shades);
    options.Codes = std::move(grays.Codes);
    return problem;
}

// Rules that look at the options together, once every argument is read.
std::optional<std::string> CheckCombination(const Options& options, const std::set<OptionId>& given) {
    if (options.Inputs.empty()) {
        return "no input file";
    }
    // The sprite rules come before those on outputs and --unpack, so a command line that breaks
    // rules of both kinds gets the message about the sprites.
    if (auto problem = CheckSprites(options, given)) {
        return problem;
    }
    // Several means several outputs. With --join all inputs go to one file, so the rules below
    // treat them as one: "--frames --join -o all.asm - b.gif" may mix standard input with a file,
    // which is refused without --join.
    const bool several = options.Inputs.size() > 1 && !options.Sprites.Join;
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
        // These options only affect converting a picture. As in CheckSprites, the set of given
        // options is searched, because a value equal to the default would go unnoticed:
        // "--brightness 0" is refused as well.
        constexpr std::pair<OptionId, std::string_view> meaningless[] = {
            {OptionId::Format, "--format"},
            {OptionId::Brightness, "--brightness"},
            {OptionId::Contrast, "--contrast"},
            {OptionId::Dialect, "--dialect"},
            {OptionId::Preview, "--preview"},
            {OptionId::Verify, "--verify"},
            {OptionId::Dither, "--dither"},
            {OptionId::Symbol, "--symbol"},
            {OptionId::FinalNewline, "--final-newline"},
            {OptionId::Invert, "--invert"},
            {OptionId::Crop, "--crop"},
            {OptionId::Fit, "--fit"},
            {OptionId::Fill, "--fill"},
            {OptionId::Screen, "--screen"},
        };
        for (const auto& [id, name] : meaningless) {
            if (given.contains(id)) {
                return std::string(name) + " has no meaning with --unpack";
            }
        }
        // Levels has a default, so its value can't show that it was left out, and LevelsGiven is
        // asked instead. Width and Height are empty unless given. Together the three tell how the
        // bytes are to be read as a picture.
        if (!options.LevelsGiven) {
            return "--unpack needs --levels";
        }
        if (!options.Width) {
            return "--unpack needs --width";
        }
        if (!options.Height) {
            return "--unpack needs --height";
        }
        // The rules below are for converting, so --unpack leaves here. That is also why --width
        // and --height can be refused outright in the next test.
        return std::nullopt;
    }
    if (given.contains(OptionId::Width) || given.contains(OptionId::Height)) {
        return "--width and --height are only used with --unpack";
    }
    // One preview path can't serve several outputs. --join doesn't count as several here, but
    // CheckSprites has already refused a preview with it.
    if (several && options.Preview) {
        return "--preview takes a single input";
    }
    if (options.Fit && options.Fill) {
        return "--fit and --fill can't be used together: --fit shows the whole picture, --fill covers the "
               "screen";
    }
    if (options.Format == OutputFormat::Bin) {
        // Equates, labels and line breaks exist only in text. In binary data they would be extra
        // bytes among the layers, so both options are refused instead of being ignored.
        if (options.Symbol) {
            return "--symbol has no meaning with --format bin: binary data has no labels";
        }
        if (options.FinalNewline) {
            return "--final-newline has no meaning with --format bin";
        }
    }
    return std::nullopt;
}

} // namespace

// Reads the arguments once from left to right. When an option with a value is repeated, the last
// one counts. The strings kept in Options are copies, so the result doesn't depend on args
// afterwards. After --help or --version the options come back without the combined checks, so a
// caller has to look at those two first.
ParseResult ParseArguments(std::span<const std::string> args) {
    Options options;
    // Remembers which options were used, whatever their value. The combined checks need it to tell
    // a default that was typed from one that was left alone.
    std::set<OptionId> given;
    bool optionsEnded = false;
    std::optional<std::string_view> preset; // --gray's name, the last given

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // An argument shorter than two characters can't be an option, so "-" counts as an input,
        // standard input. After "--" everything is an input, even a name that starts with a dash,
        // but "-" still means standard input.
        if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
            if (arg.empty()) {
                return UsageError{"invalid input '': give a file name"};
            }
            // Standard input can be read through only once, so a second "-" would find nothing
            // left. A file may be named as often as the user likes.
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
            // Without "=" the position is npos, and substr then returns the whole name. Only the
            // first "=" separates, so "--output=a=b" names the file "a=b".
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
                // The next argument is taken whatever it looks like, so "--brightness -20" works.
                // Advancing i keeps the loop from reading the value again as an input or an
                // option.
                value = args[++i];
            }
            if (auto error = Apply(options, *spec, value)) {
                return UsageError{*error};
            }
            if (spec->Id == OptionId::Gray) {
                // The name is stored only after Apply has accepted it. The view points into args,
                // which lives until SettleGrays is called. The bundled branch below has no such
                // step because --gray has no short letter.
                preset = value;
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
                // In "-ql4" the q is a flag and l takes the rest, "4". In "-ql 4" nothing follows
                // the l, so it takes the next argument. An equals sign isn't skipped here: "-o=x"
                // names the file "=x".
                if (spec->TakesValue) {
                    if (at + 1 < arg.size()) {
                        value = arg.substr(at + 1);
                    } else if (i + 1 < args.size()) {
                        value = args[++i];
                    } else {
                        return UsageError{"option " + Quoted(std::string("-") + arg[at]) + " needs a value"};
                    }
                    // The value has used up the rest of the argument. Moving to its end stops the
                    // loop from reading the value's characters as more options.
                    at = arg.size();
                }
                if (auto error = Apply(options, *spec, value)) {
                    return UsageError{*error};
                }
                given.insert(spec->Id);
            }
        }
        // Tested after each whole argument, so "--help --bogus" shows the help, while "--bogus
        // --help" is an error. In a bundle such as "-hx" the x is still looked at first.
        if (options.Help || options.Version) {
            return options;
        }
    }

    // This has to come before CheckCombination, whose checks on the transparent code, the planes
    // and --unpack read the level count it may change.
    if (auto error = SettleGrays(options, preset)) {
        return UsageError{*error};
    }
    if (auto error = CheckCombination(options, given)) {
        return UsageError{*error};
    }
    return options;
}

// Only the ending .bin, in any case, selects binary output. Every other name gives assembler text,
// including one ending in .c: a C source has to be asked for with --format c.
OutputFormat DefaultFormatFor(std::string_view outputPath) {
    return EndsWith(Lower(outputPath), ".bin") ? OutputFormat::Bin : OutputFormat::Asm;
}

std::string_view ExtensionFor(OutputFormat format) {
    switch (format) {
    case OutputFormat::Bin:
        return ".bin";
    case OutputFormat::C:
        return ".c";
    // Both text forms share the ending below the switch. Since the switch has no default, a
    // compiler can warn when a new format isn't listed.
    case OutputFormat::Asm:
    case OutputFormat::Clip:
        break;
    }
    return ".asm";
}

namespace {

// Removes blanks at both ends and returns a view into the same text. The carriage return counts as
// a blank, so argument files with CR LF line ends work. A text of blanks only becomes empty.
std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The arguments of one file's text, as ExpandArgumentFiles describes; nothing when a line is longer
// than MaxArgumentLineBytes.
std::optional<std::vector<std::string>> ArgumentsOfFile(std::string_view text) {
    // Each line is one whole argument, without quoting or splitting. An option and its value
    // therefore stand on two lines or are joined as in "--levels=4"; "--levels 4" on one line
    // would be an unknown option.
    std::vector<std::string> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The length is measured before trimming, so blanks and comments count as well.
        if (line.size() > MaxArgumentLineBytes) {
            return std::nullopt;
        }
        // A last line without a line break is taken in full, and the text then becomes empty,
        // which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = Trimmed(line);
        if (line.starts_with('#')) {
            continue;
        }
        // A # within a line starts a comment only after a space or tab: "logo#1.png" stays whole,
        // while "logo.png # big" becomes "logo.png". Reading the character before it is valid
        // because a line that starts with # was skipped above.
        for (std::size_t at = line.find('#'); at != std::string_view::npos; at = line.find('#', at + 1)) {
            if (line[at - 1] == ' ' || line[at - 1] == '\t') {
                line = Trimmed(line.substr(0, at));
                break;
            }
        }
        // Blank lines are dropped, so an argument file can't pass on an empty argument.
        if (!line.empty()) {
            out.emplace_back(line);
        }
    }
    return out;
}

// Appends the arguments to out in order, calling itself for each file so that its lines land
// exactly where @FILE stood. optionsEnded and bytesRead are references shared by all levels: a
// "--" inside a file also holds for what follows that file, and the byte limit covers all files
// together.
std::optional<UsageError> Expand(std::span<const std::string> args, const ArgumentFileReader& readFile,
                                 int depth, bool& optionsEnded, std::size_t& bytesRead,
                                 std::vector<std::string>& out) {
    for (const std::string& arg : args) {
        // After "--" an argument that starts with @ is an ordinary name. Before it, such a file
        // can be given as "./@name", which doesn't start with @.
        if (optionsEnded || !arg.starts_with('@')) {
            if (arg == "--") {
                optionsEnded = true;
            }
            out.push_back(arg);
            continue;
        }
        const std::string name = arg.substr(1);
        if (name.empty()) {
            return UsageError{"invalid argument file '': give a file name after @"};
        }
        // The command line is depth 0, so files can be nested MaxArgumentFileDepth deep. This also
        // ends the recursion of a file that names itself, directly or through another.
        if (depth >= MaxArgumentFileDepth) {
            return UsageError{"argument file " + Quoted(name) + " is nested more than " +
                              std::to_string(MaxArgumentFileDepth) + " deep"};
        }
        // The name is handed over as written, so a name inside an argument file isn't taken
        // relative to the folder of that file.
        const auto text = readFile(name);
        if (!text) {
            return UsageError{"can't read argument file " + Quoted(name)};
        }
        // Every reading counts, also when the same file is read again. The depth limit alone
        // wouldn't hold back a file that names itself many times, since the readings multiply with
        // each level; the sum of the bytes does.
        bytesRead += text->size();
        if (bytesRead > MaxArgumentBytes) {
            return UsageError{"argument file " + Quoted(name) + " takes the argument files past " +
                              std::to_string(MaxArgumentBytes) + " bytes, the most they may hold together"};
        }
        const auto inner = ArgumentsOfFile(*text);
        if (!inner) {
            return UsageError{"argument file " + Quoted(name) + " has a line longer than " +
                              std::to_string(MaxArgumentLineBytes) + " bytes"};
        }
        if (auto error = Expand(*inner, readFile, depth + 1, optionsEnded, bytesRead, out)) {
            return error;
        }
    }
    return std::nullopt;
}

} // namespace

// Starts at depth 0 with no bytes read. The arguments typed directly don't count towards the byte
// limit. After an error, the arguments collected so far are dropped.
std::variant<std::vector<std::string>, UsageError> ExpandArgumentFiles(std::span<const std::string> args,
                                                                       const ArgumentFileReader& readFile) {
    std::vector<std::string> out;
    bool optionsEnded = false;
    std::size_t bytesRead = 0;
    if (auto error = Expand(args, readFile, 0, optionsEnded, bytesRead, out)) {
        return *error;
    }
    return out;
}

// The type follows from the ending alone, in any case, so "A.PNG" is a PNG. The length test
// refuses a name that is nothing but the ending, such as ".png". Without a known ending there is
// no type, and Apply refuses the preview.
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

namespace {

// Two help lines a preset: its name and what it suits, then its shades and codes.
std::string PresetLines() {
    std::string lines;
    for (const auto& preset : GrayPresets) {
        std::string name(preset.Name);
        // Pads the name to ten characters so that the descriptions line up. resize also shortens,
        // so a longer preset name would be cut in the help.
        name.resize(10, ' ');
        lines += "                           " + name + std::string(preset.Suits) + "\n";
        lines += "                                     shades " + NumberList(preset.LevelShades()) +
                 ", codes " + NumberList(preset.LevelCodes()) + "\n";
    }
    return lines;
}

} // namespace

// The preset lines are built on each call and placed between two fixed texts, so a new gray preset
// appears by itself. The limits and defaults in the fixed texts are typed out, such as 240 x 128
// or 1 MiB, and have to be changed by hand together with their constants.
std::string HelpText() {
    return R"(Usage: dithora-convert [options] INPUT...
       dithora-convert --unpack --levels L --width W --height H [--compress C] [-o PICTURE] INPUT.bin...
       dithora-convert --sprite WxH [--mask] [--dedup | --tilemap] [options] SHEET...
Converts pictures (BMP, PNG, JPEG or GIF; larger than the screen, 240 x 128 unless --screen says, they
are cut to the top-left part, or placed by --crop, --fit or --fill) into 2 to 8 gray levels and
writes their one-bit layers as assembler text or binary data. An INPUT of "-" is standard input (with
--output); pipes and terminals are read once, up to 256 MiB.
Paths are taken as the system takes them: "link/.." is the folder above the link's target.

  -o, --output PATH      output file, or a folder for several inputs; "-" is standard output
                         (default: beside each input, named after it; such a name never
                         replaces a file, and a pipe or device input needs --output)
  -f, --format asm|clip|bin|c   asm: the text file; clip: the clipboard text; bin: the binary
                         file; c: a C source (default: bin for a .bin output, asm otherwise)
  -l, --levels 2..8      gray levels (default 4): 1 layer for 2, 2 for 3 or 4, 3 for 5 to 8
      --shades LIST      the gray each level shows on the screen, white first, each darker than
                           the one before: --shades 255,176,96,0 (default: evenly spaced, steps of
                           255 / (levels - 1)); a gray takes the nearest, or is dithered onto them
      --codes LIST       the bit code written for each level, white first, distinct and fitting
                           the layers: --levels 3 --codes 1,2,3 writes white 01, gray 10, black 11
                           (default: each level its own number)
      --gray NAME        a screen by name; --levels, --shades and --codes given as well win:
)" + PresetLines() +
           R"(  -b, --brightness N     -255..255 (default 0)
  -c, --contrast N       80..200 (default 100)
  -d, --dialect z80|68k  assembler dialect (default z80)
      --compress none|rle|zx0   the layers plain (default), run-length encoded, or each a
                         ZX0 stream (smaller; decoders in share/dithora/decoders)
  -r, --rle              the same as --compress rle
      --dither none|ordered|floyd-steinberg|atkinson|dbs
                         how grays between the levels are shown (default none): ordered by an
                         8 x 8 Bayer matrix, by error diffusion (Floyd-Steinberg, Atkinson), or
                         by direct binary search, the closest to the picture and the slowest
      --symbol NAME      name the labels NAME_layer1: ... and start the text with equates:
                           NAME_width .equ 96 (68k: NAME_width equ 96), NAME_height, NAME_levels,
                           NAME_layer_size, and compressed NAME_layer1_end ...; for c the names of
                           the constants and arrays (default dithora)
      --final-newline    end the text with a line break: ... .db $0f,$f0 CR LF
      --invert           swap white and black: level q becomes levels - 1 - q ($0f becomes $f0)
      --bit-order msb|lsb   the leftmost pixel of a byte in bit 7 (msb, default) or bit 0 (lsb):
                           $80 becomes $01
      --row-pad          each row starts on a new byte, its last byte padded with white:
                           a layer holds ceil(width / 8) x height bytes (12 x 2: 4 bytes, not 3)
      --screen WxH       the screen the picture is cut or fitted to, 1..240 by 1..128
                           (default 240x128; 96x64 and 128x64: TI-83/84 and other Z80
                           calculators; 160x100 and 240x128: TI-89, TI-92 and Voyage 200)
      --crop X,Y,W,H     convert only this part of the picture (cut to the screen, as a whole
                           picture is), e.g. --crop 100,40,240,128
      --fit              scale the picture (or the crop) down to fit the screen, keeping its
                           aspect ratio, by area averaging; never scaled up (1920 x 1080 becomes
                           228 x 128)
      --fill             scale the picture (or the crop) down to cover the screen, keeping its
                           aspect ratio, and cut what overflows evenly on both sides
                         Pictures of any size are placed in bounded memory, reading only the
                         rows they need; a progressive JPEG or an interlaced PNG is held whole
                         while it decodes and is refused beyond 320 MiB (JPEG) or 128 MiB (PNG)
                         of decoder memory, an interlaced GIF beyond 100 million pixels, and
                         a part to scale beyond 1000000 pixels on a side; the pictures a batch
                         decodes at once share 320 MiB of such memory.
      --sprite WxH       the picture is a sheet of W x H sprites (each at most 240 x 128, the
                           sheet at most 4096 x 4096), each converted on its own: labels NAME_0:
                           ..., a table NAME_table (.dw / dc.l), equates NAME_count, NAME_width,
                           NAME_height, NAME_levels, NAME_sprite_size (NAME: --symbol, default
                           sprite); every row starts on a new byte; bin: sprites back to back
      --sprite-order rows|columns   cells left to right first (rows, default) or top to bottom
      --mask             add a mask plane from transparency (alpha below 128): 1 transparent,
                           every layer 0 there (an AND mask)
      --mask-polarity transparent|opaque   opaque writes the mask's complement
      --transparent RRGGBB   this colour is transparent too (pictures without alpha)
      --transparent-code C   with --mask: no mask plane; transparent pixels get code C in the
                           layers, the levels their --codes:
                           --levels 3 --codes 1,2,3 --transparent-code 0 writes 00 transparent
      --planes LIST      the order of a sprite's planes, e.g. mask,1,2 (default: layers, then mask)
      --interleave plane|row   plane: each plane's rows a block, labelled NAME_0_layer1: ...
                           NAME_0_mask: (default); row: row by row, that row of each plane in turn
      --dedup            identical sprites written once; the table has an entry a cell still
      --tilemap          the picture is a map of --sprite tiles: its unique tiles, first seen
                           first, and NAME_map, a tile index a cell (bytes; words beyond 256
                           tiles), with NAME_map_width and NAME_map_height
      --frames           every frame of an animated GIF (composited as it says) is a sprite of
                           its size, or with --sprite a sheet, frame after frame
      --join             all inputs into the one --output file, in input order, under one table
      --preview PATH     also write the converted picture as PNG or BMP (by its extension); for
                           sprites the sheet, transparent pixels as a checkerboard
      --verify           decode what was written and check it against the layers
  -q, --quiet            no message on success
      --unpack           read binary exports (plain, or as --compress says) of W x H pixels in L levels
                         and write the pictures they hold as PNG or BMP (by the -o extension;
                         default PNG beside each input), in the --shades, read by the --codes
      --width W, --height H   the picture size for --unpack (with --bit-order and --row-pad
                         as the data was written); with --sprite WxH and the sprite options as
                         they were written, the sheet's size, and INPUT any output of sprites
  @FILE                  read more arguments from FILE, one a line; # starts a comment (argument
                         files: 1 MiB together at most, a line 16 KiB)
  -h, --help             this text
      --version          the program's version

Several inputs end with a summary line on standard error ("12 pictures exported, 1 failed"),
unless -q; every good input is written even when others fail.

Examples:
  dithora-convert -l 4 --symbol logo -o logo.asm logo.png
      logo_width .equ 96 ... logo_layer1: .db $00,$ff,...
  dithora-convert -f c --symbol logo -o logo.c logo.png
      const uint8_t logo_layer1[logo_layer_size] = { 0x00, 0xff, ... };
  dithora-convert --sprite 16x16 --mask --dedup --symbol hero -o hero.asm hero_sheet.png
      hero_count .equ 12 ... hero_table: .dw hero_0,hero_1,hero_0,... hero_0_mask: .db $ff,...
  dithora-convert @settings.txt -o out/ *.png

Exit status: 0 success, 1 an input or output failed, 2 bad usage.
)";
}

std::string VersionText() {
    return std::string("dithora-convert ") + DITHORA_VERSION + "\n";
}

} // namespace dithora::cli
