#pragma once
// Scaling a picture down by area averaging, one source row at a time: each output pixel's channels
// are the mean of the source area it covers (partly covered source pixels counted by the part
// covered), rounded to nearest. The weights are whole numbers and the sums exact, so the result is
// the same whatever order the rows come in (a bottom-up BMP, the passes of an interlaced picture) and
// on every machine. Only the output's sums are held, never the source picture.

#include "pictures/bitmap.h"

#include <cstdint>
#include <vector>

namespace dithora {

class TAreaAverager {
public:
    // Scales inWidth x inHeight down to outWidth x outHeight (each at least 1 and at most the input's).
    TAreaAverager(int inWidth, int inHeight, int outWidth, int outHeight);

    // Adds source row y (inWidth BGR pixels), each row once.
    void AddRow(int y, const std::uint8_t* bgr);

    // The scaled picture once every row is added (rows never added count as black).
    TBitmap Result() const;

private:
    // One output pixel's share of the source along one axis. Measured in 1/outLength of a source
    // pixel, output pixel i spans [i x inLength, (i + 1) x inLength) and source pixel s spans
    // [s x outLength, (s + 1) x outLength); the weight is their overlap. A source pixel lies in at
    // most two output pixels, since the output is no longer than the input.
    struct Share {
        int Out;
        std::uint32_t Weight;
    };
    struct Shares {
        Share First;
        Share Second; // weight 0 where the source pixel lies in one output pixel
    };
    static std::vector<Shares> SharesOf(int inLength, int outLength);

    // The source pixels of one output column: Begin .. End - 1 wholly inside it (each weighing
    // outWidth), and the pixels at its edges it covers only in part (weight 0 where there is none).
    struct Column {
        int Begin;
        int End;
        int Left;
        std::uint32_t LeftWeight;
        int Right;
        std::uint32_t RightWeight;
    };
    static std::vector<Column> ColumnsOf(int inLength, int outLength);

    int inWidth_;
    int inHeight_;
    int outWidth_;
    int outHeight_;
    std::vector<Column> across_;
    std::vector<Shares> down_;
    std::vector<std::uint32_t> row_;  // one source row reduced to the output's width, 3 sums a pixel
    std::vector<std::uint64_t> sums_; // outWidth x outHeight x 3
};

} // namespace dithora
