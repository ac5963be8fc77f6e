#pragma once
// The gray-level arithmetic of one conversion, exact to the 80-bit extended precision it is defined in.

#include "core/extended.h"

#include <cstdint>
#include <span>

namespace dithora {

inline constexpr int MinBrightness = -255;
inline constexpr int MaxBrightness = 255;
inline constexpr int MinContrast = 80;
inline constexpr int MaxContrast = 200;

// Gray value plus brightness: (b + g + r) / 3 + brightness spans -255..510.
inline constexpr int MinShiftedGray = 0 / 3 + MinBrightness;
inline constexpr int MaxShiftedGray = 765 / 3 + MaxBrightness;
inline constexpr int ShiftedGrayCount = MaxShiftedGray - MinShiftedGray + 1;

// k = contrast x 0.01, with 0.01 the extended value just below it (0xA3D70A3D70A3D70A x 2^-70) and
// the product rounded to 64 significant bits, to nearest, ties to even.
TExtended ContrastFactor(int contrast);

// The contrast curve at a gray value v that already has the brightness added (v in -255..510): the
// bright side (v > 127) multiplied by k = contrast x 0.01, then the dark side (below 128) divided by
// k, then clamped to 0..255.
// Every product and quotient is rounded to extended precision and then truncated toward zero.
// contrast is taken within 80..200, as the scroll bar that supplies it holds it there.
int ApplyContrast(int v, int contrast);

// ApplyContrast for one contrast and every v in -255..510, indexed by v + 255. The curves of all 121
// contrasts are computed by ApplyContrast itself when the program is built (make_contrast_curves) and
// compiled in as constant data, so no run pays for the extended-precision divisions.
std::span<const std::uint8_t, ShiftedGrayCount> ContrastCurve(int contrast);

} // namespace dithora
