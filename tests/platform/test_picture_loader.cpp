// The picture loader both programs use: GIF's first frame, PNG sample depths, and the same pixels
// whichever way a picture arrives (a file, bytes in memory, a pipe).

#include "bmp_fixture.h"
#include "picture_files.h"
#include "platform/bitmap_writer.h"
#include "platform/picture_loader.h"
#include "platform/vcl_errors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace dithora {
namespace {

using test::Bytes;
using test::TempDir;

using Bgr = std::array<std::uint8_t, 3>;

// Pixels are 3 bytes each, stored blue, green, red. Nothing checks x and y, so callers compare the
// picture's size first.
Bgr PixelAt(const TBitmap& bitmap, int x, int y) {
    const std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

// Splits 0xRRGGBB from its low end, which gives the same blue, green, red order as PixelAt:
// 0xFF0000 becomes {0, 0, 255}.
Bgr FromRgb(std::uint32_t rgb) {
    return {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
            static_cast<std::uint8_t>(rgb >> 16)};
}

// The text of the loader's error, or a marker that equals no expected message, so a picture that
// loads by mistake fails the comparison too. An exception of another type passes through and fails
// the test.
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
    TempDir dir;
    // A 6 x 4 screen; the first frame covers columns 1..4 of rows 1..2 and makes index 3
    // transparent. A second frame paints everything red and must not show.
    const std::vector<std::uint32_t> colors{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // The indices run row by row: 0 1 2 3, then 3 2 1 0. So the transparent pixels are the last of
    // the frame's first row and the first of its second, at (4, 1) and (1, 2) on the screen.
    test::GifFrame first{1, 1, 4, 2, false, 3, {0, 1, 2, 3, 3, 2, 1, 0}};
    test::GifFrame second{0, 0, 6, 4, false, -1, std::vector<std::uint8_t>(24, 1)};
    const std::string path = dir.Path("frames.gif");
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
    TempDir dir;
    const std::vector<std::uint32_t> colors{0x000000, 0x404040, 0x808080, 0xC0C0C0,
                                            0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (const bool interlaced : {false, true}) {
        // 21 rows do not divide evenly by 8, so the four interlace passes have different lengths:
        // 3 rows (0, 8, 16), 3 rows (4, 12, 20), 5 rows (2, 6 and so on) and the 10 odd ones.
        test::GifFrame frame{0, 0, 3, 21, interlaced, -1, {}};
        for (int y = 0; y < 21; ++y) {
            for (int x = 0; x < 3; ++x) {
                // Each row is the one above it moved on by one colour, so a row that lands next to
                // its place shows.
                frame.Indices.push_back(static_cast<std::uint8_t>((y + x) % 8));
            }
        }
        const std::string path = dir.Path(interlaced ? "interlaced.gif" : "plain.gif");
        test::WriteGifFile(path, 3, 21, colors, {frame});
        // The first limit is larger than the picture and must leave it at 3 x 21; the second cuts
        // it to 2 x 10. Rows 0 to 9 come from all four interlace passes, so the decoder can't stop
        // after the first ten stored rows.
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
    TempDir dir;
    test::GifFrame frame{0, 0, 40, 40, false, -1, std::vector<std::uint8_t>(1600)};
    for (std::size_t i = 0; i < frame.Indices.size(); ++i) {
        frame.Indices[i] = static_cast<std::uint8_t>(i * 7 % 16);
    }
    const std::string good = dir.Path("good.gif");
    test::WriteGifFile(good, 40, 40, std::vector<std::uint32_t>(16, 0x123456), {frame});
    // The whole file has to load first, or the refusal of its first half would prove nothing about
    // the cut.
    ASSERT_EQ(LoadPicture(good).Width(), 40);
    const Bytes bytes = ReadAll(good);

    const std::string cut = dir.Write("cut.gif", Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2));
    EXPECT_EQ(ErrorOf(cut), "Bitmap image is not valid");
    const std::string imageless = dir.Path("imageless.gif");
    // A screen and a colour table but no frame: there is nothing to show, which counts as damage.
    test::WriteGifFile(imageless, 4, 4, {0, White}, {});
    EXPECT_EQ(ErrorOf(imageless), "Bitmap image is not valid");
}

TEST(PngLoader, SixteenBitSamplesAreRoundedNotCut) {
    // v * 255 / 65535 rounded: 0x3FFF gives 64 (its high byte alone would give 63), 0x00FF gives 1.
    TempDir dir;
    const std::string gray = dir.Path("gray16.png");
    // PNG stores 16-bit samples high byte first, so the last pair is 0x807F = 32895; 32895 * 255 /
    // 65535 is 127.996, which rounds to 128. 0xFFFF must stay 255.
    test::WritePngFile(gray, 4, 1, PNG_COLOR_TYPE_GRAY, 16,
                       {{0x3F, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x80, 0x7F}});
    const TBitmap grayPicture = LoadPicture(gray);
    EXPECT_EQ(PixelAt(grayPicture, 0, 0), (Bgr{64, 64, 64}));
    EXPECT_EQ(PixelAt(grayPicture, 1, 0), (Bgr{1, 1, 1}));
    EXPECT_EQ(PixelAt(grayPicture, 2, 0), (Bgr{255, 255, 255}));
    EXPECT_EQ(PixelAt(grayPicture, 3, 0), (Bgr{128, 128, 128}));

    const std::string rgb = dir.Path("rgb16.png");
    test::WritePngFile(rgb, 1, 1, PNG_COLOR_TYPE_RGB, 16, {{0x3F, 0xFF, 0x00, 0xFF, 0xBF, 0xFF}});
    // The red sample comes last because PixelAt gives blue first. Blue is 0xBFFF = 49151, or
    // 191.25 after scaling, so here rounding goes down, while red goes up from 63.75 to 64.
    EXPECT_EQ(PixelAt(LoadPicture(rgb), 0, 0), (Bgr{191, 1, 64}));
}

// One small picture in every format, to check that each arrives the same way by every route.
std::vector<std::string> EveryFormat(const TempDir& dir) {
    TBitmap bmp(5, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(40 * x);
            p[1] = static_cast<std::uint8_t>(70 * y);
            p[2] = static_cast<std::uint8_t>(x ^ y);
        }
    }
    SaveBmpToFile(bmp, dir.Path("picture.bmp"));
    // The four alpha values cover an opaque pixel, a half transparent one, a fully transparent one
    // and one that is nearly so.
    test::WritePngFile(dir.Path("picture.png"), 2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                       {{1, 2, 3, 255, 200, 100, 50, 128}, {0, 0, 0, 0, 9, 8, 7, 10}});
    test::JpegSpec jpeg;
    jpeg.Width = 24;
    // The sum passes 255 towards the right (x = 23, y = 0, c = 2 gives 350, stored as 94). That
    // does no harm, as the pixels are compared only between routes, not with this formula.
    test::WriteJpegFile(dir.Path("picture.jpg"), jpeg, [](int x, int y, int c) {
        return static_cast<std::uint8_t>(10 * x + 5 * y + 60 * c);
    });
    test::WriteGifFile(dir.Path("picture.gif"), 3, 2, {0x102030, 0xA0B0C0},
                       {test::GifFrame{0, 0, 3, 2, false, -1, {0, 1, 0, 1, 1, 0}}});
    return {dir.Path("picture.bmp"), dir.Path("picture.png"), dir.Path("picture.jpg"),
            dir.Path("picture.gif")};
}

TEST(PictureLoader, FileBytesAndPipeGiveTheSamePixels) {
    TempDir dir;
    for (const std::string& path : EveryFormat(dir)) {
        const TBitmap fromFile = LoadPicture(path);
        ASSERT_GT(fromFile.Width(), 0) << path;
        const Bytes bytes = ReadAll(path);
        // The file route is the yardstick for the other routes; the colours themselves are not
        // checked here.
        EXPECT_TRUE(LoadPictureFromBytes(bytes) == fromFile) << path;

        // A named pipe: it can be read only once, front to back.
        const std::string fifo = dir.Path("pipe");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Opening a pipe waits until its other end is opened as well, so writing and loading on
        // one thread would wait for ever.
        std::thread writer([&] {
            std::ofstream(fifo, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        });
        TBitmap fromPipe;
        // An exception must not leave the loop body here: destroying a thread that has not been
        // joined ends the whole program.
        EXPECT_NO_THROW(fromPipe = LoadPicture(fifo)) << path;
        writer.join();
        // The next format makes a pipe of the same name, and mkfifo fails if the name is taken.
        std::filesystem::remove(fifo);
        EXPECT_TRUE(fromPipe == fromFile) << path;

        // Cut to a part: the same as cutting the whole picture.
        TBitmap cut = fromFile;
        // Every picture from EveryFormat is at least 2 pixels wide, so this only ever shrinks the
        // copy.
        cut.SetSize(2, 1);
        EXPECT_TRUE(LoadPicture(path, 2, 1) == cut) << path;
    }
}

TEST(PictureLoader, StreamOverItsLimitIsRefusedWithItsOwnMessage) {
    // /dev/zero never ends: the loader stops reading after 256 MiB.
    EXPECT_EQ(ErrorOf("/dev/zero"), "Input stream is larger than 256 MiB");
}

TEST(PictureLoader, MissingFileOrFolderCannotBeOpened) {
    TempDir dir;
    EXPECT_EQ(ErrorOf(dir.Path("missing.png")), "Cannot open file " + dir.Path("missing.png"));
    // The folder has a picture's extension, so its name gives nothing away. On POSIX systems a
    // plain open for reading succeeds on a folder, yet the message has to be the one for a missing
    // file.
    std::filesystem::create_directory(dir.Path("folder.png"));
    EXPECT_EQ(ErrorOf(dir.Path("folder.png")), "Cannot open file " + dir.Path("folder.png"));
}

} // namespace
} // namespace dithora
