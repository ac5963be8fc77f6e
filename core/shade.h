#pragma once
// The gray shade a level index shows as, in the destination and preview views and in a picture
// unpacked from exported layers.

#include <cstdint>

namespace dithora {

// Level 0 (white) is the lightest shade, (colorCount - 1) x (255 / (colorCount - 1)): 255 for 2 and 4
// levels, 252 for 8; level colorCount - 1 is black. colorCount is 2, 4 or 8.
constexpr std::uint8_t ShadeOfLevel(int level, int colorCount) {
    return static_cast<std::uint8_t>((colorCount - 1 - level) * (255 / (colorCount - 1)));
}

// The shades of one level count as dithering sees them, by shade index q (0 darkest): shade q is
// q x Step, the lightest MaxShade (252 for 8 levels).
struct TShades {
    constexpr explicit TShades(int colorCount)
        : Count(colorCount), Step(ShadeOfLevel(colorCount - 2, colorCount)),
          MaxShade(ShadeOfLevel(0, colorCount)) {}
    int Count;
    int Step;
    int MaxShade;
};

} // namespace dithora
