#pragma once
// The conversion's pass over a picture: each pixel's gray (mean of its three bytes, brightness,
// contrast curve) reduced to a level, dithered or not.

#include "core/dither.h"
#include "core/shade.h"
#include "pictures/bitmap.h"

#include <array>
#include <cstdint>
#include <span>

namespace dithora {

struct TLevelChoices {
    TShades Shades;   // the level count and the shades the levels show
    TDitherMode Mode; // None: each gray on its own
    bool Inverted;    // levels swapped end for end: white becomes black
    int Brightness;   // -255..255; clamped to it
    int Contrast;     // percent, 80..200; clamped to it
};

// A pixel's gray depends on it only through b + g + r (0..765): the mean (integer division), moved
// by the brightness (clamped to -255..255), through the contrast curve. A table of the 766 sums.
using TSumTable = std::array<std::uint8_t, 3 * 255 + 1>;
TSumTable GrayOfSums(int brightness, int contrast);
// Without dithering the level too depends on the pixel only through its channel sum.
TSumTable PlainLevelOfSums(const TLevelChoices& choices);

// The levels of a width x height picture's grays (from GrayOfSums), as ConvertPictureLevels gives them.
void LevelsOfGrays(std::span<const std::uint8_t> grays, int width, int height, const TLevelChoices& choices,
                   std::span<std::uint8_t> levels);

// The level of every pixel of the top-left width x height part of source into levels (width x height
// bytes, rows top first). A level counts darkness: 0 is white, Shades.Count - 1 black; inverted, the
// other way round.
void ConvertPictureLevels(const TBitmap& source, int width, int height, const TLevelChoices& choices,
                          std::span<std::uint8_t> levels);

} // namespace dithora
