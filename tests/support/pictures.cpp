/*
 * Paints bitmaps by calling a function of x and y for each pixel, with MakePicture doing the loop
 * and the other pictures supplying the function.
 */
#include "tests/support/pictures.h"

#include <algorithm>

namespace dithora::test {

TBitmap MakePicture(int width, int height, const PixelFunction& pixel) {
    TBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const Bgr bgr = pixel(x, y);
            row[3 * x] = bgr[0];
            row[3 * x + 1] = bgr[1];
            row[3 * x + 2] = bgr[2];
        }
    }
    return bitmap;
}

Bgr Gray(int value) {
    const auto v = static_cast<std::uint8_t>(value);
    return {v, v, v};
}

TBitmap Ramp(int width, int height) {
    return MakePicture(width, height, [width, height](int x, int y) {
        // Width 5 gives 0, 63, 127, 191, 255; a width of 1 would divide by zero, so it gets a
        // middle gray.
        const int gray = width > 1 ? x * 255 / (width - 1) : 128;
        return Gray(y < height / 2 ? gray : gray / 2);
    });
}

TBitmap MixedPicture(int width, int height) {
    // With a height of 8, rows 0 and 1 are white, 2 and 3 a gray ramp, and 4 to 7 coloured.
    return MakePicture(width, height, [width, height](int x, int y) -> Bgr {
        if (y < height / 4) {
            return Gray(255);
        }
        if (y < height / 2) {
            return Gray(x * 255 / std::max(1, width - 1));
        }
        // The casts keep the low 8 bits, so blue and green wrap round: x = 37, y = 0 gives blue
        // 259, stored as 3.
        return {static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>((x ^ y) * 5),
                static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1))};
    });
}

} // namespace dithora::test
