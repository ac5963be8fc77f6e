// Area averaging one row at a time against the mean worked out pixel by pixel from its definition.

#include "pictures/area_average.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace dithora {
namespace {

// Random bytes go only into the 3 x width colour bytes of a row, not into its padding. The
// standard fixes what mt19937 yields for a seed, so a failing size can be replayed with the same
// picture.
TBitmap Noise(int width, int height, unsigned seed) {
    TBitmap bitmap(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int i = 0; i < 3 * width; ++i) {
            row[i] = static_cast<std::uint8_t>(random());
        }
    }
    return bitmap;
}

// Output pixel (i, j) covers [i x in / out, (i + 1) x in / out) of the source along each axis; its
// channel is the area-weighted mean, rounded half up. Worked in units of 1 / (outWidth x outHeight).
std::uint8_t Expected(const TBitmap& source, int outWidth, int outHeight, int i, int j, int c) {
    const std::int64_t w = source.Width();
    const std::int64_t h = source.Height();
    std::uint64_t sum = 0;
    for (std::int64_t y = 0; y < h; ++y) {
        // Overlap of source row y with output row j, in 1 / outHeight of a source row. For 5 rows
        // to 2, output row 0 spans 0 to 5 and source row 2 spans 4 to 6, so the overlap is 1. Rows
        // that don't meet would come out negative, hence the floor of 0.
        const std::int64_t down = std::max<std::int64_t>(
            0, std::min((j + 1) * h, (y + 1) * outHeight) - std::max(j * h, y * outHeight));
        for (std::int64_t x = 0; down > 0 && x < w; ++x) {
            const std::int64_t across = std::max<std::int64_t>(
                0, std::min((i + 1) * w, (x + 1) * outWidth) - std::max(i * w, x * outWidth));
            sum += static_cast<std::uint64_t>(source.ScanLine(static_cast<int>(y))[3 * x + c] * across * down);
        }
    }
    // The overlaps add up to w across and h down, so w x h is the whole weight. Half of it, added
    // first, rounds half up: a mean of 10 and 11 is (21 + 1) / 2 = 11.
    const auto total = static_cast<std::uint64_t>(w * h);
    return static_cast<std::uint8_t>((sum + total / 2) / total);
}

TEST(AreaAverager, EachPixelIsTheMeanOfItsAreaWhateverOrderTheRowsCome) {
    struct Case {
        int InWidth, InHeight, OutWidth, OutHeight;
    };
    const Case cases[] = {
        {7, 5, 3, 2}, {240, 128, 240, 128}, {241, 129, 240, 128}, {500, 3, 96, 1},
        {1, 1, 1, 1}, {97, 300, 13, 64},    {64, 64, 1, 1},       {1000, 7, 999, 7},
    };
    for (const Case& c : cases) {
        const TBitmap source = Noise(c.InWidth, c.InHeight, static_cast<unsigned>(c.InWidth * 31 + c.OutHeight));
        std::vector<int> order(static_cast<std::size_t>(c.InHeight));
        std::iota(order.begin(), order.end(), 0);
        // File order must come first, because the shuffle changes order in place. Each round
        // builds a fresh averager, so no sums carry over.
        for (const bool shuffled : {false, true}) {
            if (shuffled) {
                std::shuffle(order.begin(), order.end(), std::mt19937(7));
            }
            TAreaAverager averager(c.InWidth, c.InHeight, c.OutWidth, c.OutHeight);
            for (const int y : order) {
                averager.AddRow(y, source.ScanLine(y));
            }
            const TBitmap out = averager.Result();
            ASSERT_EQ(out.Width(), c.OutWidth);
            ASSERT_EQ(out.Height(), c.OutHeight);
            for (int j = 0; j < c.OutHeight; ++j) {
                for (int i = 0; i < c.OutWidth; ++i) {
                    for (int ch = 0; ch < 3; ++ch) {
                        ASSERT_EQ(out.ScanLine(j)[3 * i + ch], Expected(source, c.OutWidth, c.OutHeight, i, j, ch))
                            << c.InWidth << "x" << c.InHeight << " to " << c.OutWidth << "x" << c.OutHeight
                            << " at " << i << "," << j << (shuffled ? " shuffled" : "");
                    }
                }
            }
        }
    }
}

TEST(AreaAverager, RefusesToScaleUpOrToNothing) {
    // Each call has one bad side only: a width one above the source's, then a height of zero.
    EXPECT_THROW(TAreaAverager(10, 10, 11, 10), std::invalid_argument);
    EXPECT_THROW(TAreaAverager(10, 10, 10, 0), std::invalid_argument);
}

} // namespace
} // namespace dithora
