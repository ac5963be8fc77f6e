#include "pictures/area_average.h"

#include <algorithm>
#include <stdexcept>

namespace dithora {

std::vector<TAreaAverager::Shares> TAreaAverager::SharesOf(int inLength, int outLength) {
    std::vector<Shares> shares(static_cast<std::size_t>(inLength));
    const auto in = static_cast<std::int64_t>(inLength);
    const auto out = static_cast<std::int64_t>(outLength);
    for (std::int64_t s = 0; s < in; ++s) {
        const std::int64_t begin = s * out;
        const std::int64_t end = begin + out;
        const std::int64_t first = begin / in;
        const std::int64_t firstEnd = (first + 1) * in;
        Shares& share = shares[static_cast<std::size_t>(s)];
        share.First = {static_cast<int>(first), static_cast<std::uint32_t>(std::min(end, firstEnd) - begin)};
        share.Second = {static_cast<int>(std::min(first + 1, out - 1)),
                        static_cast<std::uint32_t>(std::max<std::int64_t>(0, end - firstEnd))};
    }
    return shares;
}

TAreaAverager::TAreaAverager(int inWidth, int inHeight, int outWidth, int outHeight)
    : inWidth_(inWidth), inHeight_(inHeight), outWidth_(outWidth), outHeight_(outHeight) {
    if (outWidth < 1 || outHeight < 1 || outWidth > inWidth || outHeight > inHeight) {
        throw std::invalid_argument(
            "TAreaAverager: the output must be at least 1 and no larger than the input");
    }
    across_ = SharesOf(inWidth, outWidth);
    down_ = SharesOf(inHeight, outHeight);
    row_.resize(static_cast<std::size_t>(outWidth) * 3);
    sums_.resize(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * 3);
}

void TAreaAverager::AddRow(int y, const std::uint8_t* bgr) {
    // Across first: at most 255 x inWidth a sum.
    std::fill(row_.begin(), row_.end(), 0);
    for (int x = 0; x < inWidth_; ++x) {
        const Shares& share = across_[static_cast<std::size_t>(x)];
        std::uint32_t* first = row_.data() + 3 * static_cast<std::size_t>(share.First.Out);
        std::uint32_t* second = row_.data() + 3 * static_cast<std::size_t>(share.Second.Out);
        for (int c = 0; c < 3; ++c) {
            first[c] += bgr[c] * share.First.Weight;
            second[c] += bgr[c] * share.Second.Weight;
        }
        bgr += 3;
    }
    // Then into the output rows the source row lies in.
    const Shares& share = down_[static_cast<std::size_t>(y)];
    for (const Share& part : {share.First, share.Second}) {
        if (part.Weight == 0) {
            continue;
        }
        std::uint64_t* to = sums_.data() + static_cast<std::size_t>(part.Out) * row_.size();
        for (std::size_t i = 0; i < row_.size(); ++i) {
            to[i] += std::uint64_t{row_[i]} * part.Weight;
        }
    }
}

TBitmap TAreaAverager::Result() const {
    // The weights of one output pixel add up to inWidth x inHeight.
    const std::uint64_t total = static_cast<std::uint64_t>(inWidth_) * static_cast<std::uint64_t>(inHeight_);
    TBitmap out(outWidth_, outHeight_);
    out.SetPixelFormat(TPixelFormat::pf24bit);
    out.SetHandleType(TBitmapHandleType::bmDIB);
    const std::size_t rowSums = static_cast<std::size_t>(outWidth_) * 3;
    for (int j = 0; j < outHeight_; ++j) {
        std::uint8_t* to = out.ScanLine(j);
        const std::uint64_t* from = sums_.data() + static_cast<std::size_t>(j) * rowSums;
        for (std::size_t i = 0; i < rowSums; ++i) {
            to[i] = static_cast<std::uint8_t>((from[i] + total / 2) / total);
        }
    }
    return out;
}

} // namespace dithora
