// TBitmap's own operations and the BMP writer's round trip through the loader.

#include "pictures/bitmap.h"
#include "pictures/bitmap_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace dithora {
namespace {

// Every pixel gets its own colour from its position, so a moved or lost pixel shows.
void Fill(TBitmap& bitmap, int seed) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            row[3 * x] = static_cast<std::uint8_t>(x + seed);
            row[3 * x + 1] = static_cast<std::uint8_t>(y * 3 + seed);
            row[3 * x + 2] = static_cast<std::uint8_t>(x * 5 + y * 11 + seed);
        }
    }
}

bool PaddingIsZero(const TBitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (std::size_t i = static_cast<std::size_t>(bitmap.Width()) * 3; i < bitmap.Stride(); ++i) {
            if (bitmap.ScanLine(y)[i] != 0) {
                return false;
            }
        }
    }
    return true;
}

struct ResizeCase {
    int FromW, FromH, ToW, ToH;
};

class SetSizeTest : public testing::TestWithParam<ResizeCase> {};

TEST_P(SetSizeTest, KeepsTheTopLeftPartAndBlackensTheRest) {
    const ResizeCase c = GetParam();
    TBitmap original(c.FromW, c.FromH);
    Fill(original, 1);
    TBitmap bitmap = original;
    bitmap.SetSize(c.ToW, c.ToH);
    ASSERT_EQ(bitmap.Width(), c.ToW);
    ASSERT_EQ(bitmap.Height(), c.ToH);
    ASSERT_EQ(bitmap.Stride(), StrideFor(c.ToW));
    ASSERT_EQ(bitmap.Bits().size(), bitmap.Stride() * static_cast<std::size_t>(c.ToH));
    for (int y = 0; y < c.ToH; ++y) {
        for (int x = 0; x < c.ToW; ++x) {
            for (int k = 0; k < 3; ++k) {
                const std::uint8_t want = (x < c.FromW && y < c.FromH) ? original.ScanLine(y)[3 * x + k] : 0;
                ASSERT_EQ(bitmap.ScanLine(y)[3 * x + k], want) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(PaddingIsZero(bitmap));
}

INSTANTIATE_TEST_SUITE_P(Bitmap, SetSizeTest,
                         testing::Values(ResizeCase{300, 200, 240, 128}, ResizeCase{5, 4, 2, 3},
                                         ResizeCase{3, 2, 7, 5}, ResizeCase{4, 4, 1, 6},
                                         ResizeCase{6, 3, 0, 0}));

TEST(Bitmap, SetWidthAndSetHeightKeepTheOtherSide) {
    TBitmap bitmap(10, 8);
    bitmap.SetWidth(4);
    EXPECT_EQ(bitmap.Height(), 8);
    bitmap.SetHeight(2);
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.Height(), 2);
}

class EncodeRoundTrip : public testing::TestWithParam<int> {};

TEST_P(EncodeRoundTrip, LoadGivesTheSameBitmap) {
    // Widths cover each row padding (0 to 3 bytes).
    TBitmap bitmap(GetParam(), 3);
    Fill(bitmap, GetParam());
    TBitmap loaded;
    loaded.LoadFromBytes(EncodeBmp(bitmap));
    EXPECT_TRUE(loaded == bitmap);
}

INSTANTIATE_TEST_SUITE_P(Bitmap, EncodeRoundTrip, testing::Values(1, 2, 3, 4, 5, 7, 240));

// A view keeps a copy of a bitmap's pixels and makes it again only when the stamp differs, so every
// way of changing a bitmap must move its stamp on, and reading must not.
TEST(Bitmap, EveryChangeMovesTheChangeStampOnAndReadingDoesNot) {
    const TBitmap other(5, 2);
    struct Case {
        const char* Name;
        std::function<void(TBitmap&)> Change;
    };
    const std::vector<Case> changes{
        {"writable row", [](TBitmap& b) { b.ScanLine(1)[0] = 9; }},
        {"resize", [](TBitmap& b) { b.SetSize(4, 4); }},
        {"same size again", [](TBitmap& b) { b.SetSize(b.Width(), b.Height() + 1); }},
        {"copy assigned", [&](TBitmap& b) { b = other; }},
        {"move assigned", [](TBitmap& b) { b = TBitmap(2, 2); }},
        {"loaded",
         [](TBitmap& b) {
             const std::vector<std::uint8_t> bmp = EncodeBmp(TBitmap(3, 1));
             b.LoadFromBytes(bmp);
         }},
    };
    for (const Case& change : changes) {
        TBitmap bitmap(3, 3);
        Fill(bitmap, 1);
        const std::uint64_t before = bitmap.ChangeStamp();
        const TBitmap& reader = bitmap;
        (void)reader.ScanLine(0);
        (void)reader.Bits();
        EXPECT_EQ(bitmap.ChangeStamp(), before) << change.Name;
        change.Change(bitmap);
        EXPECT_GT(bitmap.ChangeStamp(), before) << change.Name;
    }
    // A moved-from bitmap is an empty picture with a new stamp too.
    TBitmap source(4, 4);
    const std::uint64_t before = source.ChangeStamp();
    TBitmap target(std::move(source));
    EXPECT_EQ(target.Width(), 4);
    EXPECT_EQ(source.Width(), 0);
    EXPECT_EQ(source.Height(), 0);
    EXPECT_TRUE(source.Bits().empty());
    EXPECT_GT(source.ChangeStamp(), before);
}

} // namespace
} // namespace dithora
