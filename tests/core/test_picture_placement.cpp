// Cropping and fitting a large picture: sizes, which pixels, and the area-averaged values, worked out
// by hand for small pictures.
#include "core/picture_placement.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace dithora {
namespace {

// A picture of gray pixels (blue, green and red the same), given row by row.
TBitmap GrayPicture(const std::vector<std::vector<int>>& rows) {
    TBitmap bitmap(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        std::uint8_t* row = bitmap.ScanLine(static_cast<int>(y));
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<std::uint8_t>(rows[y][x]);
        }
    }
    return bitmap;
}

std::vector<std::vector<int>> GraysOf(const TBitmap& bitmap) {
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(bitmap.Height()));
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            const std::uint8_t* pixel = bitmap.ScanLine(y) + 3 * x;
            EXPECT_TRUE(pixel[0] == pixel[1] && pixel[1] == pixel[2]) << x << "," << y;
            rows[static_cast<std::size_t>(y)].push_back(pixel[0]);
        }
    }
    return rows;
}

TEST(CropPicture, TakesTheRectanglesPixels) {
    const TBitmap source = GrayPicture({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
    EXPECT_EQ(GraysOf(CropPicture(source, {1, 1, 2, 2})), (std::vector<std::vector<int>>{{6, 7}, {10, 11}}));
    EXPECT_EQ(GraysOf(CropPicture(source, {3, 0, 1, 3})), (std::vector<std::vector<int>>{{4}, {8}, {12}}));
    EXPECT_EQ(CropPicture(source, {0, 0, 4, 3}), source);
    for (const PictureRect outside :
         {PictureRect{0, 0, 5, 1}, PictureRect{3, 0, 2, 1}, PictureRect{0, 3, 1, 1}, PictureRect{-1, 0, 1, 1},
          PictureRect{0, 0, 0, 1}}) {
        EXPECT_THROW(CropPicture(source, outside), std::invalid_argument) << outside.X << "," << outside.Y;
    }
}

TEST(FittedSize, KeepsTheAspectRatioAndNeverGrows) {
    struct Case {
        int Width, Height;
        PictureSize Fitted;
    };
    const Case cases[] = {
        {240, 128, {240, 128}},   {100, 50, {100, 50}},     {1, 1, {1, 1}},          // fit already: unchanged
        {480, 256, {240, 128}},   {4000, 3000, {171, 128}}, {3000, 4000, {96, 128}}, // 4:3 limited by height
        {1920, 1080, {228, 128}}, {2400, 100, {240, 10}},   {241, 128, {240, 127}},  // 127.47 rounds down
        {243, 128, {240, 126}},   {10000, 1, {240, 1}},     {1, 10000, {1, 128}},    // never below one pixel
        {300, 200, {192, 128}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FittedSize(c.Width, c.Height, 240, 128), c.Fitted) << c.Width << " x " << c.Height;
    }
}

TEST(FitPicture, EachPixelIsTheMeanOfTheAreaItCovers) {
    // 4 x 2 into at most 2 x 1: each output pixel covers a 2 x 2 block.
    EXPECT_EQ(GraysOf(FitPicture(GrayPicture({{0, 100, 10, 20}, {200, 40, 30, 41}}), 2, 1)),
              (std::vector<std::vector<int>>{{85, 25}})); // 340 / 4; 101 / 4 = 25.25
    // 3 x 1 into 2 x 1: pixel 0 covers source 0 and half of source 1, pixel 1 the other half and 2:
    // (90 x 2 + 30) / 3 = 70, (30 + 240 x 2) / 3 = 170.
    EXPECT_EQ(GraysOf(FitPicture(GrayPicture({{90, 30, 240}}), 2, 2)),
              (std::vector<std::vector<int>>{{70, 170}}));
    // Rounded to nearest: (1 + 2) / 2 = 1.5 -> 2, (0 + 1) / 2 -> 1 (half up).
    EXPECT_EQ(GraysOf(FitPicture(GrayPicture({{1, 2, 0, 1}}), 2, 1)),
              (std::vector<std::vector<int>>{{2, 1}}));
    // A flat picture stays flat whatever the ratio; a picture that fits comes back as it is.
    const TBitmap flat = GrayPicture(std::vector<std::vector<int>>(7, std::vector<int>(13, 77)));
    EXPECT_EQ(GraysOf(FitPicture(flat, 5, 5)), (std::vector<std::vector<int>>(3, std::vector<int>(5, 77))));
    const TBitmap small = GrayPicture({{1, 2}, {3, 4}});
    EXPECT_EQ(FitPicture(small, 240, 128), small);
}

TEST(FitPicture, ChannelsAreAveragedApartAndTheResultIs24Bits) {
    std::mt19937 random(7);
    TBitmap source(480, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 480; ++x) {
            for (int c = 0; c < 3; ++c) {
                const auto v = static_cast<std::uint8_t>(random());
                source.ScanLine(y)[3 * x + c] = v;
            }
        }
    }
    const TBitmap fitted = FitPicture(source, 240, 128);
    ASSERT_EQ(fitted.Width(), 240);
    ASSERT_EQ(fitted.Height(), 128);
    EXPECT_EQ(fitted.PixelFormat(), TPixelFormat::pf24bit);
    // Exactly half: every output pixel is a 2 x 2 block's rounded mean, channel by channel.
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 240; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        sum += source.ScanLine(2 * y + dy)[3 * (2 * x + dx) + c];
                    }
                }
                ASSERT_EQ(fitted.ScanLine(y)[3 * x + c], (sum + 2) / 4) << x << "," << y << " channel " << c;
            }
        }
    }
}

} // namespace
} // namespace dithora
