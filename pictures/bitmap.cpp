/*
 * Keeps a bitmap's pixels and its shape in step through resizing, copying and moving. ScanLine
 * finds rows from stride_ without checks, so the size, the stride and the pixel vector have to
 * change together. Resizes and assignments also advance changeStamp_, which tells views to refresh
 * their copies.
 */
#include "pictures/bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace dithora {

TBitmap::TBitmap(int width, int height) {
    SetSize(width, height);
}

TBitmap::TBitmap(const TBitmap& other)
    : width_(other.width_), height_(other.height_), stride_(other.stride_), pixelFormat_(other.pixelFormat_),
      handleType_(other.handleType_), pixels_(other.pixels_), fileWidth_(other.fileWidth_),
      fileHeight_(other.fileHeight_) {}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : width_(other.width_), height_(other.height_), stride_(other.stride_), pixelFormat_(other.pixelFormat_),
      handleType_(other.handleType_), pixels_(std::move(other.pixels_)), fileWidth_(other.fileWidth_),
      fileHeight_(other.fileHeight_) {
    other.MovedFrom();
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this != &other) {
        // The pixel copy may run out of memory, so it comes before TakeShape, which can't throw.
        pixels_ = other.pixels_;
        TakeShape(other);
    }
    return *this;
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
    if (this != &other) {
        pixels_ = std::move(other.pixels_);
        TakeShape(other);
        other.MovedFrom();
    }
    return *this;
}

void TBitmap::TakeShape(const TBitmap& other) noexcept {
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    pixelFormat_ = other.pixelFormat_;
    handleType_ = other.handleType_;
    fileWidth_ = other.fileWidth_;
    fileHeight_ = other.fileHeight_;
    // Advanced rather than taken from other, whose stamp could equal the one a view already holds
    // for this bitmap.
    ++changeStamp_;
}

void TBitmap::MovedFrom() noexcept {
    pixels_.clear();
    width_ = 0;
    height_ = 0;
    stride_ = 0;
    fileWidth_ = 0;
    fileHeight_ = 0;
    ++changeStamp_;
}

void TBitmap::SetFileSize(std::uint64_t width, std::uint64_t height) {
    constexpr std::uint64_t largest = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    // Clamped before the cast: 2^32 cut to 32 bits would be 0, which FileWidth reads as no
    // recorded size.
    fileWidth_ = static_cast<int>(std::min(width, largest));
    fileHeight_ = static_cast<int>(std::min(height, largest));
}

// Negative sizes count as 0, and an unchanged size leaves the stamp alone.
void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) {
        return;
    }
    ++changeStamp_;
    const std::size_t newStride = StrideFor(width);
    // Rows move when the stride changes (12 bytes at width 3, 8 at width 2), so they are copied
    // one by one into a zeroed buffer. The members keep the old shape until the copying is done
    // because ScanLine still needs the old stride.
    std::vector<std::uint8_t> next(newStride * static_cast<std::size_t>(height), 0);
    const std::size_t keepBytes = static_cast<std::size_t>(std::min(width, width_)) * 3;
    const int keepRows = std::min(height, height_);
    for (int y = 0; keepBytes > 0 && y < keepRows; ++y) {
        std::memcpy(next.data() + static_cast<std::size_t>(y) * newStride, ScanLine(y), keepBytes);
    }
    pixels_ = std::move(next);
    width_ = width;
    height_ = height;
    stride_ = newStride;
}

} // namespace dithora
