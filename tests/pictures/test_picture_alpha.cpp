// The loader's coverage plane: each kept pixel's alpha from PNG and GIF, nothing for opaque pictures,
// and the picture itself the same as a load without it.

#include "picture_files.h"
#include "pictures/picture_loader.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace dithora {
namespace {

using test::ScratchFolder;

// A 40 x 3 gray-and-alpha PNG: gray x * 6, alpha (x * 7 + y * 50) % 256.
std::string WriteGrayAlphaPng(const ScratchFolder& dir) {
    std::vector<test::Samples> rows;
    for (int y = 0; y < 3; ++y) {
        test::Samples row;
        for (int x = 0; x < 40; ++x) {
            row.push_back(static_cast<std::uint8_t>(x * 6));
            row.push_back(static_cast<std::uint8_t>((x * 7 + y * 50) % 256));
        }
        rows.push_back(row);
    }
    const std::string path = dir.PathOf("alpha.png");
    test::WritePngFile(path, 40, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8, rows);
    return path;
}

TEST(PictureAlpha, PngCoverageOfEveryKeptPixelAndThePictureUnchanged) {
    ScratchFolder dir;
    const std::string path = WriteGrayAlphaPng(dir);
    // Whole, and only the left part (the decoder then reads a narrowed copy of the file).
    for (const int keep : {40, 13}) {
        std::vector<std::uint8_t> alpha;
        const TBitmap picture = LoadPicture(path, keep, 3, &alpha);
        EXPECT_EQ(picture, LoadPicture(path, keep, 3)) << keep;
        ASSERT_EQ(alpha.size(), static_cast<std::size_t>(keep * 3)) << keep;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < keep; ++x) {
                EXPECT_EQ(alpha[static_cast<std::size_t>(y * keep + x)], (x * 7 + y * 50) % 256)
                    << x << "," << y;
            }
        }
    }
}

TEST(PictureAlpha, GifTransparentIndexAndUncoveredPixelsAreClear) {
    ScratchFolder dir;
    const std::vector<std::uint32_t> colors{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // A 4 x 2 screen, the frame covering columns 1..3 of row 0, index 3 transparent.
    const std::string path = dir.PathOf("frame.gif");
    test::WriteGifFile(path, 4, 2, colors, {test::GifFrame{1, 0, 3, 1, false, 3, {0, 3, 2}}});
    std::vector<std::uint8_t> alpha;
    const TBitmap picture = LoadPicture(path, 240, 128, &alpha);
    EXPECT_EQ(picture, LoadPicture(path));
    EXPECT_EQ(alpha, (std::vector<std::uint8_t>{0, 255, 0, 255, 0, 0, 0, 0}));
}

TEST(PictureAlpha, OpaquePicturesHaveNone) {
    ScratchFolder dir;
    const std::string path = dir.PathOf("rgb.png");
    test::WritePngFile(path, 2, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6}});
    std::vector<std::uint8_t> alpha{9, 9};
    LoadPicture(path, 240, 128, &alpha);
    EXPECT_TRUE(alpha.empty());
}

} // namespace
} // namespace dithora

namespace dithora {
namespace {

TEST(PictureFrames, GifFramesAreCompositedAsTheirDisposalSays) {
    ScratchFolder dir;
    const std::vector<std::uint32_t> colors{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // A 4 x 1 screen. Frame 1 paints it all and stays; frame 2 paints only transparent pixels, then
    // its area goes back to the (transparent) background; frame 3 paints pixel 0 and is then undone;
    // frame 4 paints pixel 3.
    const std::string path = dir.PathOf("anim.gif");
    test::WriteGifFile(path, 4, 1, colors,
                       {test::GifFrame{0, 0, 4, 1, false, -1, {0, 1, 2, 3}, 1},
                        test::GifFrame{1, 0, 2, 1, false, 3, {3, 3}, 2},
                        test::GifFrame{0, 0, 1, 1, false, -1, {2}, 3},
                        test::GifFrame{3, 0, 1, 1, false, -1, {1}, 0}});
    const std::vector<PictureFrame> frames = LoadPictureFrames(path, 240, 128);
    ASSERT_EQ(frames.size(), 4U);
    constexpr std::uint32_t White = 0xFFFFFF;
    const std::vector<std::vector<std::uint32_t>> shown = {{0x000000, 0xFF0000, 0x00FF00, 0x0000FF},
                                                           {0x000000, 0xFF0000, 0x00FF00, 0x0000FF},
                                                           {0x00FF00, White, White, 0x0000FF},
                                                           {0x000000, White, White, 0xFF0000}};
    const std::vector<std::vector<std::uint8_t>> alpha = {
        {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    for (std::size_t n = 0; n < 4; ++n) {
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t* p = frames[n].Picture.ScanLine(0) + 3 * x;
            const std::uint32_t rgb =
                static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
            EXPECT_EQ(rgb, shown[n][static_cast<std::size_t>(x)]) << "frame " << n << " pixel " << x;
        }
        EXPECT_EQ(frames[n].Alpha, alpha[n]) << "frame " << n;
    }
    // The bytes of the file give the same frames; a picture of another format is its one frame.
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    const std::vector<PictureFrame> fromBytes = LoadPictureFramesFromBytes(bytes, 240, 128);
    ASSERT_EQ(fromBytes.size(), 4U);
    EXPECT_EQ(fromBytes[2].Picture, frames[2].Picture);
    const std::string png = dir.PathOf("one.png");
    test::WritePngFile(png, 1, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3}});
    EXPECT_EQ(LoadPictureFrames(png, 240, 128).size(), 1U);
}

} // namespace
} // namespace dithora
