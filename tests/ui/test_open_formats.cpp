// Every picture format through File, Open...: the desktop program and the command line load it with
// the same loader, so the same file gives the same pixels in both.

#include "picture_files.h"
#include "ui_fixture.h"

#include "pictures/picture_loader.h"

#include <cstdlib>

namespace dithora::test {
namespace {

using OpenFormatsTest = UiTest;

TEST_F(OpenFormatsTest, EveryFormatGivesTheDesktopTheCommandLinesPixels) {
    CreateWindows();
    // Each larger than 240 x 128 in one direction at least, so the cut is compared too.
    std::vector<test::Samples> pngRows;
    for (int y = 0; y < 150; ++y) {
        test::Samples row;
        for (int x = 0; x < 300; ++x) {
            row.insert(row.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(2 * y),
                                   static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(255 - x / 2)});
        }
        pngRows.push_back(std::move(row));
    }
    test::WritePngFile(PathOf("photo.png"), 300, 150, PNG_COLOR_TYPE_RGB_ALPHA, 8, pngRows);
    test::JpegSpec jpeg;
    jpeg.Width = 260;
    jpeg.Height = 90;
    jpeg.Quality = 90;
    test::WriteJpegFile(PathOf("photo.jpg"), jpeg, [](int x, int y, int c) {
        return static_cast<std::uint8_t>((x * (c + 1) + y * 3) % 256);
    });
    test::GifFrame frame{0, 0, 200, 140, true, 2, {}};
    for (int i = 0; i < 200 * 140; ++i) {
        frame.Indices.push_back(static_cast<std::uint8_t>(i % 7 % 4));
    }
    test::WriteGifFile(PathOf("anim.gif"), 200, 140, {0x000000, 0x606060, 0xA0A0A0, 0xFFFFFF}, {frame});
    const std::string bmp = WritePicture("ramp.bmp", Ramp(250, 100));

    for (const std::string& path : {PathOf("photo.png"), PathOf("photo.jpg"), PathOf("anim.gif"), bmp}) {
        OpenPicture(path);
        ASSERT_TRUE(dialogs.Errors.empty()) << path << ": " << dialogs.Errors.front().Text;
        const TBitmap& source = Form1->SourceImage->Picture();
        EXPECT_TRUE(source == LoadPicture(path, MaxImageWidth, MaxImageHeight)) << path;

        // The command line's preview of the same file at the same settings is the desktop's
        // converted picture, pixel for pixel.
        const std::string command = std::string(DITHORA_CONVERT_PATH) + " -q -l 4 -o " + PathOf("out.asm") +
                                    " --preview " + PathOf("preview.bmp") + " " + path;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        TBitmap preview;
        preview.LoadFromFile(PathOf("preview.bmp"));
        EXPECT_TRUE(preview == Form1->DestinationImage->Picture()) << path;
    }
}

} // namespace
} // namespace dithora::test
