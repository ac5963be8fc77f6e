#pragma once
// How a pixel's coverage (alpha) is shown: over white, the paper colour of the target screens.

#include <cstdint>

namespace dithora {

// One colour channel of a pixel with coverage alpha (0 transparent .. 255 opaque) over white,
// rounded to nearest.
constexpr std::uint8_t OverWhite(unsigned channel, unsigned alpha) {
    return static_cast<std::uint8_t>((channel * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

} // namespace dithora
