// The picture loader both programs use: GIF's first frame, PNG sample depths, and the same pixels
// whichever way a picture arrives (a file, bytes in memory, a pipe).

#include "picture_files.h"
#include "pictures/bitmap_writer.h"
#include "pictures/byte_source.h"
#include "pictures/picture_loader.h"
#include "pictures/vcl_errors.h"
#include "png_chunks.h"
#include "tests/support/bmp_bytes.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace dithora {
namespace {

using test::Bytes;
using test::ScratchFolder;

using Bgr = std::array<std::uint8_t, 3>;

Bgr PixelAt(const TBitmap& bitmap, int x, int y) {
    const std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

Bgr FromRgb(std::uint32_t rgb) {
    return {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
            static_cast<std::uint8_t>(rgb >> 16)};
}

std::string ErrorOf(const std::string& path) {
    try {
        LoadPicture(path);
    } catch (const Exception& error) {
        return error.what();
    }
    return "(loaded)";
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr std::uint32_t White = 0xFFFFFF;

TEST(GifLoader, FirstFrameOnItsScreenWithTransparencyOverWhite) {
    ScratchFolder dir;
    // A 6 x 4 screen; the first frame covers columns 1..4 of rows 1..2 and makes index 3
    // transparent. A second frame paints everything red and must not show.
    const std::vector<std::uint32_t> colors{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    test::GifFrame first{1, 1, 4, 2, false, 3, {0, 1, 2, 3, 3, 2, 1, 0}};
    test::GifFrame second{0, 0, 6, 4, false, -1, std::vector<std::uint8_t>(24, 1)};
    const std::string path = dir.PathOf("frames.gif");
    test::WriteGifFile(path, 6, 4, colors, {first, second});

    const TBitmap picture = LoadPicture(path);
    ASSERT_EQ(picture.Width(), 6);
    ASSERT_EQ(picture.Height(), 4);
    const std::vector<std::vector<std::uint32_t>> expected{
        {White, White, White, White, White, White},
        {White, 0x000000, 0xFF0000, 0x00FF00, White, White},
        {White, White, 0x00FF00, 0xFF0000, 0x000000, White},
        {White, White, White, White, White, White},
    };
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(PixelAt(picture, x, y), FromRgb(expected[y][x])) << x << "," << y;
        }
    }
}

TEST(GifLoader, InterlacedRowsLandInPlaceAndOnlyTheKeptPartIsReturned) {
    ScratchFolder dir;
    const std::vector<std::uint32_t> colors{0x000000, 0x404040, 0x808080, 0xC0C0C0,
                                            0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (const bool interlaced : {false, true}) {
        test::GifFrame frame{0, 0, 3, 21, interlaced, -1, {}};
        for (int y = 0; y < 21; ++y) {
            for (int x = 0; x < 3; ++x) {
                frame.Indices.push_back(static_cast<std::uint8_t>((y + x) % 8));
            }
        }
        const std::string path = dir.PathOf(interlaced ? "interlaced.gif" : "plain.gif");
        test::WriteGifFile(path, 3, 21, colors, {frame});
        for (const auto& [maxWidth, maxHeight] : std::vector<std::pair<int, int>>{{100, 100}, {2, 10}}) {
            const TBitmap picture = LoadPicture(path, maxWidth, maxHeight);
            ASSERT_EQ(picture.Width(), std::min(3, maxWidth));
            ASSERT_EQ(picture.Height(), std::min(21, maxHeight));
            for (int y = 0; y < picture.Height(); ++y) {
                for (int x = 0; x < picture.Width(); ++x) {
                    EXPECT_EQ(PixelAt(picture, x, y), FromRgb(colors[(y + x) % 8]))
                        << "interlaced " << interlaced << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(GifLoader, DamagedOrImagelessGifIsNotValid) {
    ScratchFolder dir;
    test::GifFrame frame{0, 0, 40, 40, false, -1, std::vector<std::uint8_t>(1600)};
    for (std::size_t i = 0; i < frame.Indices.size(); ++i) {
        frame.Indices[i] = static_cast<std::uint8_t>(i * 7 % 16);
    }
    const std::string good = dir.PathOf("good.gif");
    test::WriteGifFile(good, 40, 40, std::vector<std::uint32_t>(16, 0x123456), {frame});
    ASSERT_EQ(LoadPicture(good).Width(), 40);
    const Bytes bytes = ReadAll(good);

    const std::string cut = dir.Write("cut.gif", Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2));
    EXPECT_EQ(ErrorOf(cut), "Bitmap image is not valid");
    const std::string imageless = dir.PathOf("imageless.gif");
    test::WriteGifFile(imageless, 4, 4, {0, White}, {});
    EXPECT_EQ(ErrorOf(imageless), "Bitmap image is not valid");
}

TEST(PngLoader, SixteenBitSamplesAreRoundedNotCut) {
    // v * 255 / 65535 rounded: 0x3FFF gives 64 (its high byte alone would give 63), 0x00FF gives 1.
    ScratchFolder dir;
    const std::string gray = dir.PathOf("gray16.png");
    test::WritePngFile(gray, 4, 1, PNG_COLOR_TYPE_GRAY, 16,
                       {{0x3F, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x80, 0x7F}});
    const TBitmap grayPicture = LoadPicture(gray);
    EXPECT_EQ(PixelAt(grayPicture, 0, 0), (Bgr{64, 64, 64}));
    EXPECT_EQ(PixelAt(grayPicture, 1, 0), (Bgr{1, 1, 1}));
    EXPECT_EQ(PixelAt(grayPicture, 2, 0), (Bgr{255, 255, 255}));
    EXPECT_EQ(PixelAt(grayPicture, 3, 0), (Bgr{128, 128, 128}));

    const std::string rgb = dir.PathOf("rgb16.png");
    test::WritePngFile(rgb, 1, 1, PNG_COLOR_TYPE_RGB, 16, {{0x3F, 0xFF, 0x00, 0xFF, 0xBF, 0xFF}});
    EXPECT_EQ(PixelAt(LoadPicture(rgb), 0, 0), (Bgr{191, 1, 64}));
}

TEST(PngLoader, PixelDataIsCheckedByItsChunkChecksum) {
    // The last byte of the pixel data's chunk is the last of the zlib stream's own checksum. Damaged,
    // the chunk's checksum refuses the file; with the chunk's checksum made right again, the loader
    // takes the pixels as they inflate: the stream's checksum is left to the chunk's.
    ScratchFolder dir;
    const std::string path = dir.PathOf("rgb.png");
    test::WritePngFile(path, 2, 1, PNG_COLOR_TYPE_RGB, 8, {{0x10, 0x20, 0x30, 0xF0, 0xE0, 0xD0}});
    Bytes bytes = ReadAll(path);
    const test::PngChunk idat = test::FindPngChunk(bytes, "IDAT");
    ASSERT_GT(idat.Length, 4u);
    bytes[idat.DataAt + idat.Length - 1] ^= 0x55;
    EXPECT_THROW(LoadPictureFromBytes(bytes), EInvalidGraphic);

    test::FixPngChunkCrc(bytes, idat);
    const TBitmap picture = LoadPictureFromBytes(bytes);
    EXPECT_EQ(PixelAt(picture, 0, 0), FromRgb(0x102030));
    EXPECT_EQ(PixelAt(picture, 1, 0), FromRgb(0xF0E0D0));
}

TEST(JpegLoader, KeptPartOfABaselineFileEqualsTheWholePictureCut) {
    // Columns beyond the kept part are cropped off before decoding, rows below it never decoded:
    // the pixels kept are the same as those of the whole picture.
    ScratchFolder dir;
    for (const J_COLOR_SPACE space : {JCS_RGB, JCS_GRAYSCALE}) {
        test::JpegSpec spec;
        spec.Width = 1000;
        spec.Height = 700;
        spec.In = space;
        spec.Components = space == JCS_RGB ? 3 : 1;
        spec.Quality = 85;
        const std::string path = dir.PathOf("photo.jpg");
        test::WriteJpegFile(path, spec, [](int x, int y, int c) {
            return static_cast<std::uint8_t>((x * 3 + y * (c + 1) + (x * y) / 97) % 256);
        });
        TBitmap whole = LoadPicture(path);
        ASSERT_EQ(whole.Width(), 1000);
        whole.SetSize(240, 128);
        EXPECT_TRUE(LoadPicture(path, 240, 128) == whole) << "colour space " << space;
    }
}

TEST(JpegLoader, ProgressiveFileWithTooManyScansIsRefusedWithItsOwnMessage) {
    // A gray picture whose every AC coefficient has a scan of its own and a refinement scan:
    // 1 + 63 + 63 = 127 scans, each a pass over the whole picture. The usual ten are fine.
    ScratchFolder dir;
    test::JpegSpec spec;
    spec.Width = 64;
    spec.Height = 64;
    spec.In = JCS_GRAYSCALE;
    spec.Components = 1;
    spec.Scans.push_back({1, {0}, 0, 0, 0, 0});
    for (int k = 1; k <= 63; ++k) {
        spec.Scans.push_back({1, {0}, k, k, 0, 1});
    }
    for (int k = 1; k <= 63; ++k) {
        spec.Scans.push_back({1, {0}, k, k, 1, 0});
    }
    const auto sample = [](int x, int y, int) { return static_cast<std::uint8_t>(x * 4 ^ y * 3); };
    test::WriteJpegFile(dir.PathOf("many.jpg"), spec, sample);
    EXPECT_EQ(ErrorOf(dir.PathOf("many.jpg")), "JPEG image has more than 100 scans");

    spec.Scans.clear();
    spec.Progressive = true;
    test::WriteJpegFile(dir.PathOf("usual.jpg"), spec, sample);
    EXPECT_EQ(LoadPicture(dir.PathOf("usual.jpg")).Width(), 64);
}

TEST(JpegLoader, LargeProgressiveFileConvertsWithinTheDecoderMemoryLimit) {
    // 7000 x 7000 in colour: its coefficients take 147 MB while it decodes, under the limit.
    ScratchFolder dir;
    test::JpegSpec spec;
    spec.Width = 7000;
    spec.Height = 7000;
    spec.Progressive = true;
    spec.Quality = 50;
    const std::string path = dir.PathOf("large.jpg");
    test::WriteJpegFile(path, spec, [](int x, int y, int c) {
        return static_cast<std::uint8_t>(c == 0 ? x / 4 : c == 1 ? y / 4 : 128);
    });
    const TBitmap part = LoadPicture(path, 240, 128);
    ASSERT_EQ(part.Width(), 240);
    ASSERT_EQ(part.Height(), 128);
    const Bgr at = PixelAt(part, 200, 100); // red 50, green 25, blue 128
    EXPECT_NEAR(at[2], 50, 3);
    EXPECT_NEAR(at[1], 25, 3);
    EXPECT_NEAR(at[0], 128, 3);
}

// What ImageMagick's convert makes of a picture file, as 8-bit RGB; empty if it fails.
std::vector<std::uint8_t> ImageMagickRgb(const std::string& path, const std::string& scratch, int& width,
                                         int& height) {
    const std::string ppm = scratch + ".ppm";
    const std::string command = "convert '" + path + "' -colorspace sRGB -depth 8 '" + ppm + "'";
    if (std::system(command.c_str()) != 0) {
        return {};
    }
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return magic == "P6" && maxValue == 255 && in ? rgb : std::vector<std::uint8_t>{};
}

TEST(JpegLoader, CmykAndYcckMatchImageMagicksDecoding) {
    if (std::system("command -v convert > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ImageMagick's convert is not installed (scripts/install-deps.sh installs it)";
    }
    ScratchFolder dir;
    // One made by ImageMagick itself, three by libjpeg from inks of our own in Adobe's inverted form
    // (255 is no ink): stored as CMYK with and without Adobe's marker, and as YCCK.
    const std::string made = dir.PathOf("imagemagick.jpg");
    ASSERT_EQ(
        std::system(
            ("convert -size 48x16 gradient:yellow-navy -colorspace CMYK -quality 95 '" + made + "'").c_str()),
        0);
    const auto inks = [](int x, int y, int c) {
        const int ink = c == 0 ? x * 5 : c == 1 ? y * 15 : c == 2 ? (x + y) * 3 : (x * y) % 200;
        return static_cast<std::uint8_t>(255 - ink);
    };
    std::vector<std::string> files{made};
    for (const auto& [stored, adobe] :
         std::vector<std::pair<J_COLOR_SPACE, bool>>{{JCS_CMYK, true}, {JCS_CMYK, false}, {JCS_YCCK, true}}) {
        test::JpegSpec spec;
        spec.Width = 48;
        spec.Height = 16;
        spec.In = JCS_CMYK;
        spec.Components = 4;
        spec.Stored = stored;
        spec.AdobeMarker = adobe;
        const std::string path = dir.PathOf(stored == JCS_YCCK ? "ycck.jpg"
                                            : adobe            ? "cmyk-adobe.jpg"
                                                               : "cmyk-plain.jpg");
        test::WriteJpegFile(path, spec, inks);
        files.push_back(path);
    }
    for (const std::string& path : files) {
        TBitmap ours;
        ASSERT_NO_THROW(ours = LoadPicture(path)) << path;
        int width = 0;
        int height = 0;
        const std::vector<std::uint8_t> theirs = ImageMagickRgb(path, dir.PathOf("decoded"), width, height);
        ASSERT_FALSE(theirs.empty()) << path;
        ASSERT_EQ(ours.Width(), width);
        ASSERT_EQ(ours.Height(), height);
        int worst = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Bgr p = PixelAt(ours, x, y);
                for (int c = 0; c < 3; ++c) {
                    worst =
                        std::max(worst, std::abs(p[2 - c] -
                                                 theirs[static_cast<std::size_t>((y * width + x) * 3 + c)]));
                }
            }
        }
        EXPECT_LE(worst, 1) << path;
    }
}

// One small picture in every format, to check that each arrives the same way by every route.
std::vector<std::string> EveryFormat(const ScratchFolder& dir) {
    TBitmap bmp(5, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(40 * x);
            p[1] = static_cast<std::uint8_t>(70 * y);
            p[2] = static_cast<std::uint8_t>(x ^ y);
        }
    }
    SaveBmpToFile(bmp, dir.PathOf("picture.bmp"));
    test::WritePngFile(dir.PathOf("picture.png"), 2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                       {{1, 2, 3, 255, 200, 100, 50, 128}, {0, 0, 0, 0, 9, 8, 7, 10}});
    test::JpegSpec jpeg;
    jpeg.Width = 24;
    test::WriteJpegFile(dir.PathOf("picture.jpg"), jpeg, [](int x, int y, int c) {
        return static_cast<std::uint8_t>(10 * x + 5 * y + 60 * c);
    });
    test::WriteGifFile(dir.PathOf("picture.gif"), 3, 2, {0x102030, 0xA0B0C0},
                       {test::GifFrame{0, 0, 3, 2, false, -1, {0, 1, 0, 1, 1, 0}}});
    return {dir.PathOf("picture.bmp"), dir.PathOf("picture.png"), dir.PathOf("picture.jpg"),
            dir.PathOf("picture.gif")};
}

TEST(PictureLoader, FileBytesAndPipeGiveTheSamePixels) {
    ScratchFolder dir;
    for (const std::string& path : EveryFormat(dir)) {
        const TBitmap fromFile = LoadPicture(path);
        ASSERT_GT(fromFile.Width(), 0) << path;
        const Bytes bytes = ReadAll(path);
        EXPECT_TRUE(LoadPictureFromBytes(bytes) == fromFile) << path;

        // A named pipe: it can be read only once, front to back.
        const std::string fifo = dir.PathOf("pipe");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer([&] {
            std::ofstream(fifo, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        });
        TBitmap fromPipe;
        EXPECT_NO_THROW(fromPipe = LoadPicture(fifo)) << path;
        writer.join();
        std::filesystem::remove(fifo);
        EXPECT_TRUE(fromPipe == fromFile) << path;

        // Cut to a part: the same as cutting the whole picture.
        TBitmap cut = fromFile;
        cut.SetSize(2, 1);
        EXPECT_TRUE(LoadPicture(path, 2, 1) == cut) << path;
    }
}

// Bottom-up BMPs just either side of FileSource::WholeFileBytes give the pixels their bytes give, by
// each way the loader reads a file: whole, the kept rows in one block straight into the bitmap; cut
// to 240 x 128, row by row from the last row back, in place from the file held whole when it is small
// enough, through a row buffer and a seek a row when it is larger.
TEST(PictureLoader, FilesHeldWholeOrReadInPlaceGiveTheSamePixels) {
    ScratchFolder dir;
    // 600 pixels a row are 1800 bytes; 54 bytes of headers come first.
    for (const int height : {582, 583}) {
        TBitmap picture(600, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < 600; ++x) {
                std::uint8_t* p = picture.ScanLine(y) + 3 * x;
                p[0] = static_cast<std::uint8_t>(x);
                p[1] = static_cast<std::uint8_t>(y);
                p[2] = static_cast<std::uint8_t>(x * y);
            }
        }
        const std::string path = dir.PathOf("picture.bmp");
        SaveBmpToFile(picture, path);
        const Bytes bytes = ReadAll(path);
        EXPECT_EQ(bytes.size() <= FileSource::WholeFileBytes, height == 582) << bytes.size();
        EXPECT_TRUE(LoadPicture(path) == LoadPictureFromBytes(bytes)) << height;
        EXPECT_TRUE(LoadPicture(path) == picture) << height;
        EXPECT_TRUE(LoadPicture(path, 240, 128) == LoadPictureFromBytes(bytes, 240, 128)) << height;
    }
}

TEST(PictureLoader, StreamOverItsLimitIsRefusedWithItsOwnMessage) {
    // /dev/zero never ends: the loader stops reading after 256 MiB.
    EXPECT_EQ(ErrorOf("/dev/zero"), "Input stream is larger than 256 MiB");
}

TEST(PictureLoader, MissingFileOrFolderCannotBeOpened) {
    ScratchFolder dir;
    EXPECT_EQ(ErrorOf(dir.PathOf("missing.png")), "Cannot open file " + dir.PathOf("missing.png"));
    std::filesystem::create_directory(dir.PathOf("folder.png"));
    EXPECT_EQ(ErrorOf(dir.PathOf("folder.png")), "Cannot open file " + dir.PathOf("folder.png"));
}

} // namespace
} // namespace dithora

namespace dithora {
namespace {

// Refused files say which kind of invalid they are, with the one text all invalid files have.
TEST(PictureLoader, TellsNotAPictureAndCutShortFromOtherDamage) {
    ScratchFolder dir;
    test::JpegSpec spec;
    spec.Width = 48;
    spec.Height = 32;
    test::WriteJpegFile(dir.PathOf("a.jpg"), spec,
                        [](int x, int y, int c) { return static_cast<std::uint8_t>(x + y * c); });
    test::WritePngFile(dir.PathOf("a.png"), 40, 20, PNG_COLOR_TYPE_RGB, 8,
                       std::vector<test::Samples>(20, test::Samples(120, 0x40)));
    const Bytes jpeg = ReadAll(dir.PathOf("a.jpg"));
    const Bytes png = ReadAll(dir.PathOf("a.png"));
    Bytes damagedPng = png;
    const test::PngChunk idat = test::FindPngChunk(damagedPng, "IDAT");
    damagedPng[idat.DataAt] ^= 0x55;
    const std::string text = "just some words\n";
    struct Case {
        const char* Name;
        Bytes Data;
        bool NotAPicture;
        bool Truncated;
    };
    const std::vector<Case> cases = {
        {"text", Bytes(text.begin(), text.end()), true, false},
        {"half a JPEG", Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2)),
         false, true},
        {"PNG without its end", Bytes(png.begin(), png.end() - 30), false, true},
        {"PNG with a damaged chunk", damagedPng, false, false},
    };
    for (const Case& c : cases) {
        try {
            LoadPictureFromBytes(c.Data);
            ADD_FAILURE() << c.Name << ": loaded";
        } catch (const EInvalidGraphic& error) {
            EXPECT_STREQ(error.what(), "Bitmap image is not valid") << c.Name;
            EXPECT_EQ(dynamic_cast<const ENotAPicture*>(&error) != nullptr, c.NotAPicture) << c.Name;
            EXPECT_EQ(dynamic_cast<const ETruncatedGraphic*>(&error) != nullptr, c.Truncated) << c.Name;
        }
    }
}

} // namespace
} // namespace dithora
