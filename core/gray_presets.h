#pragma once
// Named screens: the level count, the shades and the bit codes that suit one gray-scale routine, so
// a user names the routine rather than typing its numbers.

#include "core/shade.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace dithora {

struct TGrayPreset {
    std::string_view Name;
    int Levels;
    std::array<std::uint8_t, MaxColorCount> Shades; // by level, white first; Levels of them
    std::array<std::uint8_t, MaxColorCount> Codes;  // the code written for each level
    std::string_view Suits;                         // the machine and routine, for --help and the docs

    std::span<const std::uint8_t> LevelShades() const {
        return std::span(Shades).first(static_cast<std::size_t>(Levels));
    }
    std::span<const std::uint8_t> LevelCodes() const {
        return std::span(Codes).first(static_cast<std::size_t>(Levels));
    }
};

// A gray shown for f of n frames looks f / n of the way from white to black, so a routine's
// shades are 255 x (1 - f / n), rounded. Layer1 holds bit 0 of a code, Layer2 bit 1, Layer3 bit 2.
inline constexpr TGrayPreset GrayPresets[] = {
    // Z80 calculators (TI-83 Plus, TI-84 Plus, 96 x 64): the 3-level mode of the popular compiled
    // language, two buffers of which one is shown every frame and the other every other frame:
    // white, gray (a pixel of the every-other-frame buffer alone, Layer2) and black (both).
    {"3-level", 3, {255, 128, 0}, {0, 2, 3}, "Z80 3-level mode: Layer1 every frame, Layer2 every other"},
    // Three planes shown for 1, 2 and 3 frames of 6: darkness 0..6 sixths, seven evenly spaced
    // grays. Three sixths is Layer3 alone, four Layer1 and Layer3, five Layer2 and Layer3, six all.
    {"7-level",
     7,
     {255, 213, 170, 128, 85, 43, 0},
     {0, 1, 2, 4, 5, 6, 7},
     "3 planes shown 1, 2 and 3 frames of 6: 7 even grays"},
    // Three planes shown for 1, 2 and 4 frames of 7, the weighting of 8-level routines on the 68000
    // calculators (TI-89, TI-92 Plus) and the Z80 ones alike: eight grays from white to black in
    // steps of 36.4, so white is 255 rather than the 252 of the evenly spaced shades, and every
    // gray sits where that screen shows it.
    {"8-level",
     8,
     {255, 219, 182, 146, 109, 73, 36, 0},
     {0, 1, 2, 3, 4, 5, 6, 7},
     "3 planes shown 1, 2 and 4 frames of 7: 8 grays, white 255"},
};

constexpr std::optional<TGrayPreset> GrayPresetNamed(std::string_view name) {
    for (const auto& preset : GrayPresets) {
        if (preset.Name == name) {
            return preset;
        }
    }
    return std::nullopt;
}

} // namespace dithora
