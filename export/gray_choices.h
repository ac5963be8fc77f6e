#pragma once
// The screen's grays as a user gives them, spelt and checked the same in every program: the shades
// "255,176,96,0" (the gray each level shows, white first), the codes "1,2,3" (the bit code each level
// is written as), a named preset, and the rules that hold them together with the level count and,
// for sprites, a transparent code. The refusals name the command line's options, in its words.

#include "core/gray_presets.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dithora {

struct GrayChoices {
    int Levels = 4;
    // The level count was chosen rather than left to the lists or a preset.
    bool LevelsGiven = false;
    // By level, white first; empty for the evenly spaced shades.
    std::vector<std::uint8_t> Shades;
    // By level; empty for each level written as its own index.
    std::vector<std::uint8_t> Codes;
};

// "255,176,96,0": 2 to 8 grays, strictly decreasing; the refusal otherwise.
std::variant<std::vector<std::uint8_t>, std::string> ParseShades(std::string_view text);
// "1,2,3": 2 to 8 codes from 0 to 7; the refusal otherwise. Whether they fit is SettleGrays's.
std::variant<std::vector<std::uint8_t>, std::string> ParseCodes(std::string_view text);

// The level count, shades and codes together: the preset fills what the lists leave empty and sets
// the level count (refused when another was chosen), the shades or else the codes give the count when
// none was chosen, and the lists must then hold one entry a level, the codes distinct and fitting the
// layers of that count. On success grays holds the settled choices.
std::optional<std::string> SettleGrays(GrayChoices& grays, std::optional<TGrayPreset> preset);

// Why sprites of settled grays can't write transparent pixels as this code: it does not fit the layers
// or is a level's code. Nothing when they can.
std::optional<std::string> TransparentCodeProblem(const GrayChoices& grays, std::uint8_t transparentCode);

} // namespace dithora
