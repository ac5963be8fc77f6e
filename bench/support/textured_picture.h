#pragma once
// A picture of gradients with a little texture, like a picture rather than noise, the same on every
// run: what the whole-process benchmarks convert.

#include "pictures/bitmap.h"

#include <cstdint>

namespace dithora::bench {

inline TBitmap TexturedPicture(int width, int height) {
    TBitmap bitmap(width, height);
    std::uint32_t seed = 7;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 28);
            row[3 * x] = static_cast<std::uint8_t>((x + noise) & 0xFF);
            row[3 * x + 1] = static_cast<std::uint8_t>((2 * y + noise) & 0xFF);
            row[3 * x + 2] = static_cast<std::uint8_t>((x + y) & 0xFF);
        }
    }
    return bitmap;
}

} // namespace dithora::bench
