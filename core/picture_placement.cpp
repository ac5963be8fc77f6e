/*
 * Cuts a rectangle out of a 24-bit picture or shrinks a whole one into a box by area averaging.
 * FittedSize works out the target size in whole numbers; FitPicture feeds every source row to a
 * TAreaAverager, top first, and only then asks for the result.
 */
#include "core/picture_placement.h"

#include "pictures/area_average.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace dithora {

namespace {

TBitmap Blank(int width, int height) {
    TBitmap bitmap(width, height);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetHandleType(TBitmapHandleType::bmDIB);
    return bitmap;
}

} // namespace

TBitmap CropPicture(const TBitmap& source, const PictureRect& rect) {
    // X is compared with the width left over instead of adding X and Width, a sum that could
    // overflow for a huge rectangle.
    if (rect.X < 0 || rect.Y < 0 || rect.Width <= 0 || rect.Height <= 0 ||
        rect.X > source.Width() - rect.Width || rect.Y > source.Height() - rect.Height) {
        throw std::invalid_argument("CropPicture: the rectangle does not lie inside the picture");
    }
    TBitmap out = Blank(rect.Width, rect.Height);
    for (int y = 0; y < rect.Height; ++y) {
        const std::uint8_t* from = source.ScanLine(rect.Y + y) + 3 * static_cast<std::size_t>(rect.X);
        std::copy(from, from + 3 * static_cast<std::size_t>(rect.Width), out.ScanLine(y));
    }
    return out;
}

PictureSize FittedSize(int width, int height, int maxWidth, int maxHeight) {
    if (width <= maxWidth && height <= maxHeight) {
        return {width, height};
    }
    const auto w = static_cast<std::int64_t>(width);
    const auto h = static_cast<std::int64_t>(height);
    // Cross-multiplying in 64 bits keeps rounding out of the choice: 480 x 200 into 240 x 128
    // compares 61440 with 48000, so the width limits and the height is 96480 / 960 = 100.
    if (w * maxHeight >= h * maxWidth) {
        // The width is what limits: height x maxWidth / width, rounded to nearest.
        const std::int64_t fitted = (2 * h * maxWidth + w) / (2 * w);
        // A thin picture would round to nothing: 1000 x 1 into 240 x 128 gives 1480 / 2000 = 0,
        // raised to 1.
        return {maxWidth, static_cast<int>(std::clamp<std::int64_t>(fitted, 1, maxHeight))};
    }
    const std::int64_t fitted = (2 * w * maxHeight + h) / (2 * h);
    return {static_cast<int>(std::clamp<std::int64_t>(fitted, 1, maxWidth)), maxHeight};
}

TBitmap FitPicture(const TBitmap& source, int maxWidth, int maxHeight) {
    const int inWidth = source.Width();
    const int inHeight = source.Height();
    if (inWidth <= 0 || inHeight <= 0) {
        return source;
    }
    const PictureSize size = FittedSize(inWidth, inHeight, maxWidth, maxHeight);
    if (size.Width == inWidth && size.Height == inHeight) {
        return source;
    }
    TAreaAverager averager(inWidth, inHeight, size.Width, size.Height);
    for (int y = 0; y < inHeight; ++y) {
        averager.AddRow(y, source.ScanLine(y));
    }
    return averager.Result();
}

} // namespace dithora
