/*
 * Resizes the pixel buffer while keeping the overlapping corner of the old picture, three bytes to
 * a pixel; new area is zero.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <cstring>

namespace dithora {

TBitmap::TBitmap(int width, int height) {
    SetSize(width, height);
}

void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) {
        return;
    }
    const std::size_t newStride = StrideFor(width);
    std::vector<std::uint8_t> next(newStride * static_cast<std::size_t>(height), 0);
    const std::size_t keepBytes = static_cast<std::size_t>(std::min(width, width_)) * 3;
    const int keepRows = std::min(height, height_);
    // The old buffer, size and stride stay in place until the copy ends, because ScanLine still
    // reads from them.
    for (int y = 0; keepBytes > 0 && y < keepRows; ++y) {
        std::memcpy(next.data() + static_cast<std::size_t>(y) * newStride, ScanLine(y), keepBytes);
    }
    pixels_ = std::move(next);
    width_ = width;
    height_ = height;
    stride_ = newStride;
}

} // namespace dithora
