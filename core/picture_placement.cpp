#include "core/picture_placement.h"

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

// One output pixel's share of the source along one axis. Measured in 1/outLength of a source pixel,
// output pixel i spans [i x inLength, (i + 1) x inLength) and source pixel s spans
// [s x outLength, (s + 1) x outLength); the weight is their overlap, and an output pixel's weights add
// up to inLength.
struct Share {
    int Source;
    std::uint32_t Weight;
};

std::vector<std::vector<Share>> Shares(int inLength, int outLength) {
    std::vector<std::vector<Share>> shares(static_cast<std::size_t>(outLength));
    const auto in = static_cast<std::int64_t>(inLength);
    const auto out = static_cast<std::int64_t>(outLength);
    for (std::int64_t i = 0; i < out; ++i) {
        const std::int64_t begin = i * in;
        const std::int64_t end = begin + in;
        for (std::int64_t s = begin / out; s < in && s * out < end; ++s) {
            const std::int64_t overlap = std::min(end, (s + 1) * out) - std::max(begin, s * out);
            if (overlap > 0) {
                shares[static_cast<std::size_t>(i)].push_back(
                    {static_cast<int>(s), static_cast<std::uint32_t>(overlap)});
            }
        }
    }
    return shares;
}

} // namespace

TBitmap CropPicture(const TBitmap& source, const PictureRect& rect) {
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
    if (w * maxHeight >= h * maxWidth) {
        // The width is what limits: height x maxWidth / width, rounded to nearest.
        const std::int64_t fitted = (2 * h * maxWidth + w) / (2 * w);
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
    const auto across = Shares(inWidth, size.Width);
    const auto down = Shares(inHeight, size.Height);

    // Across first: every source row reduced to the output's width, channel sums weighted by the
    // horizontal shares (at most 255 x inWidth each).
    const auto outWidth = static_cast<std::size_t>(size.Width);
    std::vector<std::uint32_t> rows(outWidth * 3 * static_cast<std::size_t>(inHeight));
    for (int y = 0; y < inHeight; ++y) {
        const std::uint8_t* in = source.ScanLine(y);
        std::uint32_t* row = rows.data() + static_cast<std::size_t>(y) * outWidth * 3;
        for (std::size_t i = 0; i < outWidth; ++i) {
            std::uint32_t sums[3] = {};
            for (const Share& share : across[i]) {
                const std::uint8_t* pixel = in + 3 * static_cast<std::size_t>(share.Source);
                for (int c = 0; c < 3; ++c) {
                    sums[c] += pixel[c] * share.Weight;
                }
            }
            std::copy(std::begin(sums), std::end(sums), row + 3 * i);
        }
    }
    // Then down; the weights of one output pixel add up to inWidth x inHeight.
    const std::uint64_t total = static_cast<std::uint64_t>(inWidth) * static_cast<std::uint64_t>(inHeight);
    TBitmap out = Blank(size.Width, size.Height);
    for (int j = 0; j < size.Height; ++j) {
        std::uint8_t* to = out.ScanLine(j);
        for (std::size_t i = 0; i < outWidth; ++i) {
            std::uint64_t sums[3] = {};
            for (const Share& share : down[static_cast<std::size_t>(j)]) {
                const std::uint32_t* from =
                    rows.data() + static_cast<std::size_t>(share.Source) * outWidth * 3 + 3 * i;
                for (int c = 0; c < 3; ++c) {
                    sums[c] += std::uint64_t{from[c]} * share.Weight;
                }
            }
            for (int c = 0; c < 3; ++c) {
                to[3 * i + static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>((sums[c] + total / 2) / total);
            }
        }
    }
    return out;
}

} // namespace dithora
