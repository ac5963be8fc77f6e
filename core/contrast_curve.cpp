#include "core/quantiser.h"

#include <algorithm>
#include <array>

namespace dithora {

namespace {

using TCurve = std::array<std::uint8_t, ShiftedGrayCount>;

// Row c - 80 holds the curve of contrast c; made from ApplyContrast when the program is built.
constexpr std::array<TCurve, MaxContrast - MinContrast + 1> Curves{{
#include "contrast_curves.inc"
}};

} // namespace

std::span<const std::uint8_t, ShiftedGrayCount> ContrastCurve(int contrast) {
    return Curves[static_cast<std::size_t>(std::clamp(contrast, MinContrast, MaxContrast) - MinContrast)];
}

} // namespace dithora
