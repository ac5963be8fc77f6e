#pragma once
// Test pictures painted pixel by pixel.

#include "pictures/bitmap.h"

#include <array>
#include <cstdint>
#include <functional>

namespace dithora::test {

// One pixel as a bitmap row holds it: blue, green, red.
using Bgr = std::array<std::uint8_t, 3>;
// Pixel (x, y) of a picture.
using PixelFunction = std::function<Bgr(int x, int y)>;

TBitmap MakePicture(int width, int height, const PixelFunction& pixel);

// A gray pixel: value in all three channels.
Bgr Gray(int value);

// A left-to-right gray ramp with a darker lower half, so every level count gives every level.
TBitmap Ramp(int width, int height);

// Gradients one way, colour the other, a flat band (long runs) and a few 0x91-making stripes.
TBitmap MixedPicture(int width, int height);

} // namespace dithora::test
