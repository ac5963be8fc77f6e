#pragma once
// The conversion's pass over a picture: each pixel's gray (mean of its three bytes, brightness,
// contrast curve) reduced to a level, dithered or not.

#include "core/dither.h"
#include "core/shade.h"
#include "pictures/bitmap.h"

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

// The level of every pixel of the top-left width x height part of source into levels (width x height
// bytes, rows top first). A level counts darkness: 0 is white, Shades.Count - 1 black; inverted, the
// other way round.
void ConvertPictureLevels(const TBitmap& source, int width, int height, const TLevelChoices& choices,
                          std::span<std::uint8_t> levels);

} // namespace dithora
