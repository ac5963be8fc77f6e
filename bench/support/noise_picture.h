#pragma once
// A picture of pseudo-random pixels, the same on every run, so every channel sum and every level turns
// up and a dithering search has the most to do.

#include "pictures/bitmap.h"

#include <cstdint>

namespace dithora::bench {

inline TBitmap NoisePicture(int width, int height) {
    TBitmap bitmap(width, height);
    std::uint32_t seed = 2024;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int i = 0; i < 3 * width; ++i) {
            seed = seed * 1664525u + 1013904223u;
            row[i] = static_cast<std::uint8_t>(seed >> 24);
        }
    }
    return bitmap;
}

} // namespace dithora::bench
