#pragma once
// The gray-level arithmetic of one conversion, exact to the 80-bit extended precision it is defined in.

#include <cstdint>

namespace dithora {

inline constexpr int MinBrightness = -255;
inline constexpr int MaxBrightness = 255;
inline constexpr int MinContrast = 80;
inline constexpr int MaxContrast = 200;

// Steps 3 to 5 for a gray value v that already has the brightness added (v in -255..510): the bright
// side multiplied by k = contrast x 0.01, then the dark side divided by k, then clamped to 0..255.
int ApplyContrast(int v, int contrast);

} // namespace dithora
