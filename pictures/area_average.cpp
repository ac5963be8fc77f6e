/*
 * Shrinks a picture with whole-number arithmetic only. The constructor works out once which source
 * pixels each output column takes and which output rows each source row feeds. AddRow then reduces
 * one source row across into row_ and adds it, weighted, to the running totals in sums_, which
 * Result divides by the full weight. Nothing records which rows have arrived, so a row added twice
 * counts twice.
 */
#include "pictures/area_average.h"

#include <algorithm>
#include <stdexcept>

namespace dithora {

// Cuts each source pixel's span at the next output boundary. For 5 pixels down to 3, source pixel
// 1 spans [3, 6) and the boundary is at 5, so output 0 gets weight 2 and output 1 gets weight 1,
// together outLength.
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
        // For the last source pixel first + 1 would be outLength, so the index is clamped to stay
        // valid; its weight is 0 there.
        share.Second = {static_cast<int>(std::min(first + 1, out - 1)),
                        static_cast<std::uint32_t>(std::max<std::int64_t>(0, end - firstEnd))};
    }
    return shares;
}

TAreaAverager::TAreaAverager(int inWidth, int inHeight, int outWidth, int outHeight)
    : inWidth_(inWidth), inHeight_(inHeight), outWidth_(outWidth), outHeight_(outHeight) {
    // Enlarging is refused because a source pixel could then reach more than the two output pixels
    // Shares has room for.
    if (outWidth < 1 || outHeight < 1 || outWidth > inWidth || outHeight > inHeight) {
        throw std::invalid_argument(
            "TAreaAverager: the output must be at least 1 and no larger than the input");
    }
    across_ = ColumnsOf(inWidth, outWidth);
    down_ = SharesOf(inHeight, outHeight);
    // row_ is scratch space that AddRow overwrites on each call, while sums_ must start at zero
    // and keeps growing.
    row_.resize(static_cast<std::size_t>(outWidth) * 3);
    sums_.resize(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * 3);
}

std::vector<TAreaAverager::Column> TAreaAverager::ColumnsOf(int inLength, int outLength) {
    // In 1/outLength of a source pixel, output column o spans [o x inLength, (o + 1) x inLength).
    std::vector<Column> columns(static_cast<std::size_t>(outLength));
    const auto in = static_cast<std::int64_t>(inLength);
    const auto out = static_cast<std::int64_t>(outLength);
    for (std::int64_t o = 0; o < out; ++o) {
        const std::int64_t begin = o * in;
        const std::int64_t end = begin + in;
        Column& column = columns[static_cast<std::size_t>(o)];
        // Begin rounds up and End rounds down, leaving the cut pixels to Left and Right. For 5
        // pixels down to 3, column 1 spans [5, 10): pixel 2 is whole (weight 3), pixels 1 and 3
        // weigh 1 each, and the total is 5, the input length.
        column.Begin = static_cast<int>((begin + out - 1) / out);
        column.End = static_cast<int>(end / out);
        column.Left = static_cast<int>(begin / out);
        column.LeftWeight =
            static_cast<std::uint32_t>(begin % out == 0 ? 0 : (begin / out + 1) * out - begin);
        // The last column ends exactly at the input's end, so without the clamp AddRow would read
        // a pixel past the row, even though its weight is 0.
        column.Right = static_cast<int>(std::min(end / out, in - 1));
        column.RightWeight = static_cast<std::uint32_t>(end % out);
    }
    return columns;
}

// y indexes down_ unchecked, so it must be in [0, inHeight).
void TAreaAverager::AddRow(int y, const std::uint8_t* bgr) {
    // Across first: at most 255 x inWidth a sum. The pixels wholly inside an output column all weigh
    // outWidth, so they are added up first and weighed once.
    const auto whole = static_cast<std::uint32_t>(outWidth_);
    for (std::size_t o = 0; o < across_.size(); ++o) {
        const Column& column = across_[o];
        std::uint32_t sum[3] = {0, 0, 0};
        // A column is at least one source pixel long, so Begin never passes End; where they are
        // equal the loop adds nothing.
        for (const std::uint8_t* p = bgr + 3 * static_cast<std::size_t>(column.Begin);
             p != bgr + 3 * static_cast<std::size_t>(column.End); p += 3) {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        }
        const std::uint8_t* left = bgr + 3 * static_cast<std::size_t>(column.Left);
        const std::uint8_t* right = bgr + 3 * static_cast<std::size_t>(column.Right);
        for (int c = 0; c < 3; ++c) {
            row_[3 * o + static_cast<std::size_t>(c)] =
                sum[c] * whole + left[c] * column.LeftWeight + right[c] * column.RightWeight;
        }
    }
    // Then into the output rows the source row lies in.
    const Shares& share = down_[static_cast<std::size_t>(y)];
    for (const Share& part : {share.First, share.Second}) {
        if (part.Weight == 0) {
            continue;
        }
        std::uint64_t* to = sums_.data() + static_cast<std::size_t>(part.Out) * row_.size();
        for (std::size_t i = 0; i < row_.size(); ++i) {
            // Widened before multiplying, as the product can exceed 32 bits.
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
            // Adding half the total turns the truncating division into rounding: with a total of
            // 20, a sum of 50 gives 60 / 20 = 3 and 49 gives 2.
            to[i] = static_cast<std::uint8_t>((from[i] + total / 2) / total);
        }
    }
    return out;
}

} // namespace dithora
