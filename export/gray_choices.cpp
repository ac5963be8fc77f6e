/*
 * Reads the gray levels' shades and bit codes from comma-separated text and settles them, with an
 * optional preset, into one consistent choice. The parsers judge a list on its own and return
 * either its values or a message ready to show. SettleGrays then reconciles the lists with the
 * level count, and TransparentCodeProblem compares one further code with the result. That last
 * check reads the level count and codes SettleGrays leaves behind, so it has to run after it.
 */
#include "export/gray_choices.h"

#include "core/shade.h"
#include "export/layers.h"
#include "file_writing/escape.h"

#include <charconv>

namespace dithora {

namespace {

// The text as the user typed it, in quotes, with control characters spelt out.
std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    quoted += Escaped(text);
    quoted += '\'';
    return quoted;
}

// "A,B,...": up to MaxColorCount whole numbers from 0 to high, digits only, nothing around them.
std::optional<std::vector<std::uint8_t>> ParseByteList(std::string_view text, int high) {
    std::vector<std::uint8_t> values;
    while (true) {
        const auto comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        int value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The empty test must precede front(), which is undefined on an empty view; it also
        // refuses "1,,2" and a trailing comma. from_chars accepts a minus, so without its own test
        // "-0" would pass as 0. Comparing end with the part's end refuses "12x", and the size test
        // stops a value beyond MaxColorCount before it is stored.
        if (part.empty() || part.front() == '-' || error != std::errc() || end != part.data() + part.size() ||
            value > high || values.size() == static_cast<std::size_t>(MaxColorCount)) {
            return std::nullopt;
        }
        // The cast loses nothing: both callers pass a high of at most 255, and negatives are
        // already refused.
        values.push_back(static_cast<std::uint8_t>(value));
        if (comma == std::string_view::npos) {
            return values;
        }
        text = text.substr(comma + 1);
    }
}

std::string LayersText(int levels) {
    const int layers = LayerCountFor(levels);
    return "the " + std::to_string(layers) + (layers == 1 ? " layer" : " layers") + " of " +
           std::to_string(levels) + " levels (0 to " + std::to_string((1 << layers) - 1) + ")";
}

} // namespace

std::variant<std::vector<std::uint8_t>, std::string> ParseShades(std::string_view text) {
    const auto shades = ParseByteList(text, 255);
    if (!shades || shades->size() < static_cast<std::size_t>(MinColorCount)) {
        return "invalid shades " + Quoted(text) +
               ": use 2 to 8 grays from 0 to 255 separated by commas, white first, e.g. 255,176,96,0";
    }
    if (!IsScreenShades(*shades)) {
        return "invalid shades " + Quoted(text) + ": each gray must be darker than the one before it";
    }
    return *shades;
}

// Checks only count and range, because the level count may not be known yet: "3,3" passes here and
// is refused as a duplicate in SettleGrays.
std::variant<std::vector<std::uint8_t>, std::string> ParseCodes(std::string_view text) {
    const auto codes = ParseByteList(text, MaxColorCount - 1);
    if (!codes || codes->size() < static_cast<std::size_t>(MinColorCount)) {
        return "invalid codes " + Quoted(text) +
               ": use 2 to 8 whole numbers from 0 to 7 separated by commas, one a level, white first, "
               "e.g. 1,2,3";
    }
    return *codes;
}

// Changes grays in place and returns the first conflict as a message, or nothing on success. The
// level count comes from the first source that has one: given levels, preset, shades, then codes.
// After a conflict grays may already hold preset values.
std::optional<std::string> SettleGrays(GrayChoices& grays, std::optional<TGrayPreset> preset) {
    if (preset) {
        const std::string named = "--gray " + std::string(preset->Name);
        if (grays.LevelsGiven && grays.Levels != preset->Levels) {
            return named + " has " + std::to_string(preset->Levels) + " levels, not the " +
                   std::to_string(grays.Levels) + " of --levels";
        }
        grays.Levels = preset->Levels;
        grays.LevelsGiven = true;
        // A list the user gave wins over the preset's, but must still match the preset's level
        // count below.
        if (grays.Shades.empty()) {
            const auto shades = preset->LevelShades();
            grays.Shades.assign(shades.begin(), shades.end());
        }
        if (grays.Codes.empty()) {
            const auto codes = preset->LevelCodes();
            grays.Codes.assign(codes.begin(), codes.end());
        }
    }
    const auto count = [](const std::vector<std::uint8_t>& list) { return static_cast<int>(list.size()); };
    if (!grays.Shades.empty()) {
        // Shades 255,176,96,0 fix four levels here, so codes 1,2,3 then fail the count check
        // below.
        if (!grays.LevelsGiven) {
            grays.Levels = count(grays.Shades);
            grays.LevelsGiven = true;
        } else if (count(grays.Shades) != grays.Levels) {
            return "--shades " + NumberListText(grays.Shades) + " gives " +
                   std::to_string(count(grays.Shades)) + " grays for " + std::to_string(grays.Levels) +
                   " levels";
        }
    }
    if (!grays.Codes.empty()) {
        if (!grays.LevelsGiven) {
            grays.Levels = count(grays.Codes);
            grays.LevelsGiven = true;
        }
        const std::string named = "--codes " + NumberListText(grays.Codes);
        if (count(grays.Codes) != grays.Levels) {
            return named + " gives " + std::to_string(count(grays.Codes)) + " codes for " +
                   std::to_string(grays.Levels) + " levels";
        }
        // Codes are limited by layers, not levels: with two layers top is 3, so three levels may
        // use 1,2,3 and leave 0 free.
        const int top = (1 << LayerCountFor(grays.Levels)) - 1;
        for (std::size_t i = 0; i < grays.Codes.size(); ++i) {
            if (grays.Codes[i] > top) {
                return named + ": code " + std::to_string(grays.Codes[i]) + " does not fit " +
                       LayersText(grays.Levels);
            }
            // Looking only at earlier levels reports each pair in ascending order: 2,1,2 names
            // levels 0 and 2.
            for (std::size_t j = 0; j < i; ++j) {
                if (grays.Codes[j] == grays.Codes[i]) {
                    return named + ": code " + std::to_string(grays.Codes[i]) + " is given to levels " +
                           std::to_string(j) + " and " + std::to_string(i);
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> TransparentCodeProblem(const GrayChoices& grays, std::uint8_t transparentCode) {
    const int clear = transparentCode;
    const std::string named = "--transparent-code " + std::to_string(clear);
    if (clear > (1 << LayerCountFor(grays.Levels)) - 1) {
        return named + " does not fit " + LayersText(grays.Levels);
    }
    // Without codes each level is its own code. Otherwise the index relies on there being one code
    // per level, which SettleGrays ensures.
    for (int level = 0; level < grays.Levels; ++level) {
        const int code = grays.Codes.empty() ? level : grays.Codes[static_cast<std::size_t>(level)];
        if (code == clear) {
            return named + " is the code of level " + std::to_string(level) +
                   (grays.Codes.empty() ? " (give the levels theirs with --codes)" : "") +
                   ": transparent pixels need a code of their own";
        }
    }
    return std::nullopt;
}

} // namespace dithora
