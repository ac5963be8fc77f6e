// Reading PNG, JPEG and BMP inputs, and writing PNG, in-process.

#include "cli/picture_io.h"
#include "cli_test_support.h"
#include "pictures/picture_loader.h"
#include "pictures/vcl_errors.h"

#include <jpeglib.h>
#include <zlib.h>

namespace dithora::test {
namespace {

// What the command line loads of a picture: its top-left part that admission keeps.
TBitmap LoadPicture(const std::string& path) {
    // The qualification is needed: the function being defined hides the one with three parameters,
    // so a plain call wouldn't find it.
    return dithora::LoadPicture(path, MaxImageWidth, MaxImageHeight);
}

std::string LoadError(const std::string& path) {
    try {
        LoadPicture(path);
    } catch (const Exception& error) {
        return error.what();
    }
    // Differs from every message the tests expect, so a picture that loads when it should be
    // refused fails the comparison with a readable text.
    return "(loaded)";
}

std::array<std::uint8_t, 3> PixelAt(const TBitmap& bitmap, int x, int y) {
    // Three bytes a pixel, in the bitmap's order of blue, green, red. Nothing is checked here, so
    // callers make sure that x and y lie inside the bitmap.
    const std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

void WriteJpeg(const fs::path& path, int width, int height, const std::array<std::uint8_t, 3>& rgb,
               bool progressive = false) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // A failed assertion leaves only this helper; the calling test goes on and then fails at
    // loading the file.
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // Has to be set before jpeg_create_compress, which may already report errors through it. The
    // standard handler ends the process on a fatal error, so no call below checks for failure.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // The best quality keeps flat colours nearly exact; the tests rely on white coming back as 255
    // and black as at most 2.
    jpeg_set_quality(&info, 100, TRUE);
    // Must follow jpeg_set_defaults, which would reset the scan script, and precede
    // jpeg_start_compress, which writes the headers. It also changes the frame marker to FF C2,
    // which the test of the huge picture searches for.
    if (progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row;
    for (int x = 0; x < width; ++x) {
        row.insert(row.end(), rgb.begin(), rgb.end());
    }
    // The picture has a single colour, so the same row is handed over for each line.
    JSAMPROW pointer = row.data();
    for (int y = 0; y < height; ++y) {
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

using PictureIo = FolderTest;

TEST_F(PictureIo, PngOfEveryColourTypeArrivesAsBlueGreenRed) {
    // RGB: three distinct channels, so a swapped channel order shows.
    WritePng(Path("rgb.png"), 2, 1, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, {{10, 20, 30, 200, 100, 0}});
    const TBitmap rgb = LoadPicture(Path("rgb.png"));
    ASSERT_EQ(rgb.Width(), 2);
    ASSERT_EQ(rgb.Height(), 1);
    EXPECT_EQ(PixelAt(rgb, 0, 0), (std::array<std::uint8_t, 3>{30, 20, 10}));
    EXPECT_EQ(PixelAt(rgb, 1, 0), (std::array<std::uint8_t, 3>{0, 100, 200}));

    WritePng(Path("gray.png"), 2, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, {{7, 250}});
    const TBitmap gray = LoadPicture(Path("gray.png"));
    EXPECT_EQ(PixelAt(gray, 0, 0), Gray(7));
    EXPECT_EQ(PixelAt(gray, 1, 0), Gray(250));

    // Transparent pixels are shown over white: alpha 0 white, 255 the colour, 51 a fifth of the way.
    WritePng(Path("rgba.png"), 3, 1, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
             {{0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 51}});
    const TBitmap rgba = LoadPicture(Path("rgba.png"));
    EXPECT_EQ(PixelAt(rgba, 0, 0), Gray(255));
    EXPECT_EQ(PixelAt(rgba, 1, 0), Gray(0));
    // Black at alpha 51 over white: 0 x 51/255 + 255 x 204/255 = 204.
    EXPECT_EQ(PixelAt(rgba, 2, 0), Gray(204));
}

TEST_F(PictureIo, InterlacedAndLargePngKeepTheirTopLeftPixels) {
    for (const int interlace : {PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7}) {
        const int width = 300;
        const int height = 200;
        std::vector<std::vector<std::uint8_t>> rows;
        for (int y = 0; y < height; ++y) {
            std::vector<std::uint8_t> row;
            for (int x = 0; x < width; ++x) {
                // Red is x, green is y and blue is x ^ y, so a pixel tells where it came from. x
                // wraps past 255, but only columns up to 239 are kept.
                row.insert(row.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                       static_cast<std::uint8_t>(x ^ y)});
            }
            rows.push_back(std::move(row));
        }
        WritePng(Path("big.png"), width, height, PNG_COLOR_TYPE_RGB, interlace, rows);
        const TBitmap bitmap = LoadPicture(Path("big.png"));
        ASSERT_EQ(bitmap.Width(), 240);
        ASSERT_EQ(bitmap.Height(), 128);
        // Three corners of the kept part and one inner point: at 17,93 the bytes must be 76 (17 ^
        // 93), 93 and 17.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {239, 0}, {17, 93}, {239, 127}}) {
            EXPECT_EQ(PixelAt(bitmap, x, y), (std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x ^ y),
                                                                          static_cast<std::uint8_t>(y),
                                                                          static_cast<std::uint8_t>(x)}))
                << "interlace " << interlace << " at " << x << "," << y;
        }
    }
}

TEST_F(PictureIo, DamagedPngIsRefusedAsNotValidAndAHugeInterlacedOneByItsLimit) {
    WritePng(Path("ok.png"), 64, 64, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7,
             std::vector<std::vector<std::uint8_t>>(64, std::vector<std::uint8_t>(64, 9)));
    const std::string good = ReadFile(Path("ok.png"));

    WriteFile(Path("cut.png"), std::string_view(good).substr(0, good.size() / 2));
    EXPECT_EQ(LoadError(Path("cut.png")), "Bitmap image is not valid");

    std::string flipped = good;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    WriteFile(Path("flipped.png"), flipped);
    EXPECT_EQ(LoadError(Path("flipped.png")), "Bitmap image is not valid");

    // An interlaced picture must be held whole while it decodes: 50000 x 50000 is refused from its
    // header, before any allocation. The IHDR's size and CRC are patched in place.
    std::string huge = good;
    // PNG stores its numbers with the high byte first: 50000 is 0xC350 and becomes 00 00 C3 50.
    const auto putBig = [&huge](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            huge[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
        }
    };
    // The width follows 8 bytes of signature, 4 of chunk length and 4 of chunk type. The height is
    // at 20, and the checksum at 29, after the chunk's 13 bytes of data.
    putBig(16, 50000);
    putBig(20, 50000);
    // The checksum covers the type and the data, 4 + 13 = 17 bytes from offset 12, so it comes
    // after both sizes are patched. With the old one the file would count as damaged and never
    // reach the memory limit.
    putBig(29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17)));
    WriteFile(Path("huge.png"), huge);
    EXPECT_EQ(LoadError(Path("huge.png")),
              "Interlaced PNG image needs more than 128 MiB of memory to decode");
}

TEST_F(PictureIo, JpegIsDecodedOnlyAsFarAsTheKeptPart) {
    WriteJpeg(Path("white.jpg"), 16, 16, {255, 255, 255});
    const TBitmap white = LoadPicture(Path("white.jpg"));
    ASSERT_EQ(white.Width(), 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(PixelAt(white, x, y), Gray(255));
        }
    }
    WriteJpeg(Path("big.jpg"), 1000, 700, {0, 0, 0});
    const TBitmap big = LoadPicture(Path("big.jpg"));
    EXPECT_EQ(big.Width(), 240);
    EXPECT_EQ(big.Height(), 128);
    // JPEG is lossy, so black is allowed a small deviation. Only the blue byte of a pixel near the
    // middle is looked at.
    EXPECT_LE(PixelAt(big, 120, 64)[0], 2);

    // Cut short: libjpeg would fill in gray and only warn.
    const std::string whole = ReadFile(Path("big.jpg"));
    WriteFile(Path("cut.jpg"), std::string_view(whole).substr(0, 400));
    EXPECT_EQ(LoadError(Path("cut.jpg")), "Bitmap image is not valid");
}

TEST_F(PictureIo, HugeProgressiveJpegIsRefusedFromItsHeaderWithItsOwnMessage) {
    // A progressive JPEG holds the coefficients of the whole picture while it decodes: 60000 x 60000
    // would need gigabytes. The frame header's size is patched in place.
    WriteJpeg(Path("small.jpg"), 16, 16, {10, 20, 30}, true);
    // Shows that progressive pictures as such are accepted, so the refusal below comes from the
    // size alone.
    EXPECT_EQ(LoadPicture(Path("small.jpg")).Width(), 16);
    std::string jpeg = ReadFile(Path("small.jpg"));
    // FF C2 starts a progressive frame header. After the marker (2 bytes), the length (2) and the
    // precision (1) come the height at +5 and the width at +7, each high byte first: 60000 is EA
    // 60. No checksum needs adjusting, unlike in PNG.
    const auto frame = jpeg.find("\xff\xc2");
    ASSERT_NE(frame, std::string::npos);
    for (const std::size_t at : {frame + 5, frame + 7}) {
        jpeg[at] = static_cast<char>(60000 >> 8);
        jpeg[at + 1] = static_cast<char>(60000 & 0xFF);
    }
    WriteFile(Path("huge.jpg"), jpeg);
    EXPECT_EQ(LoadError(Path("huge.jpg")), "JPEG image needs more than 320 MiB of memory to decode");
}

TEST_F(PictureIo, SignatureNotNameDecidesTheDecoder) {
    WritePng(Path("really-a-png.bmp"), 1, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, {{42}});
    EXPECT_EQ(PixelAt(LoadPicture(Path("really-a-png.bmp")), 0, 0), Gray(42));

    // 13 pixels of three bytes make 39, so a 24-bit BMP row needs a padding byte; a reader that
    // forgets it would skew the rows.
    const TBitmap picture = MixedPicture(13, 7);
    WriteBmp(Path("named.png"), picture);
    EXPECT_TRUE(LoadPicture(Path("named.png")) == picture);

    WriteFile(Path("text.bmp"), std::string("this is not a picture at all, not even close"));
    EXPECT_EQ(LoadError(Path("text.bmp")), "Bitmap image is not valid");
    // A file that can't be opened is told apart from one whose contents are wrong.
    EXPECT_EQ(LoadError(Path("missing.png")), "Cannot open file " + Path("missing.png"));
}

TEST_F(PictureIo, WrittenPngHoldsTheBitmapExactly) {
    const TBitmap picture = MixedPicture(37, 11);
    WriteFile(Path("out.png"), cli::EncodePng(picture));
    // Read back with the test's own reader and not with LoadPicture, so a mistake in the loader
    // can't hide one in the encoder.
    const auto back = ReadPng(Path("out.png"));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == picture);
}

} // namespace
} // namespace dithora::test
