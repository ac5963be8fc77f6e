// The placed loader: a region of any picture, decoded alone and copied or averaged as its rows come,
// against the same region cut from the whole picture and averaged afterwards.

#include "picture_files.h"
#include "pictures/area_average.h"
#include "pictures/bitmap_writer.h"
#include "pictures/picture_loader.h"
#include "pictures/placed_picture.h"
#include "pictures/vcl_errors.h"
#include "tests/support/bmp_bytes.h"
#include "tests/support/pictures.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace dithora {
namespace {

using test::Bytes;

constexpr int W = 300;
constexpr int H = 200;

// Channel c (0 red, 1 green, 2 blue) of the fixture at (x, y): smooth enough for JPEG, varied
// enough that a region taken one pixel off shows.
std::uint8_t Sample(int x, int y, int c) {
    switch (c) {
    case 0:
        return static_cast<std::uint8_t>(x * 255 / (W - 1));
    case 1:
        return static_cast<std::uint8_t>(y * 255 / (H - 1));
    default:
        return static_cast<std::uint8_t>(128 + 100 * std::sin((x + 2 * y) / 17.0));
    }
}

// A 16-entry gray palette index for the paletted fixtures.
std::uint8_t Index(int x, int y) {
    return static_cast<std::uint8_t>((x / 7 + y / 5) % 16);
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes GrayPalette() {
    Bytes palette;
    for (int i = 0; i < 16; ++i) {
        test::Put(palette, static_cast<std::uint32_t>(i * 17 * 0x010101), 4);
    }
    return palette;
}

void WriteBmp4(const std::string& path) {
    test::BmpSpec spec;
    spec.Width = W;
    spec.Height = H;
    spec.BitCount = 4;
    spec.ColorsUsed = 16;
    spec.Palette = GrayPalette();
    const int rowBytes = (W * 4 + 31) / 32 * 4;
    for (int row = H - 1; row >= 0; --row) {
        Bytes line(static_cast<std::size_t>(rowBytes), 0);
        for (int x = 0; x < W; ++x) {
            line[static_cast<std::size_t>(x / 2)] |=
                static_cast<std::uint8_t>(Index(x, row) << (x % 2 == 0 ? 4 : 0));
        }
        spec.Pixels.insert(spec.Pixels.end(), line.begin(), line.end());
    }
    WriteBytes(path, test::MakeBmp(spec));
}

// RLE8 with runs of two, rows ended by end-of-line codes, and every fifth row skipped by a delta
// (left black).
void WriteBmpRle8(const std::string& path) {
    test::BmpSpec spec;
    spec.Width = W;
    spec.Height = H;
    spec.BitCount = 8;
    spec.Compression = 1;
    spec.ColorsUsed = 16;
    spec.Palette = GrayPalette();
    for (int fromBottom = 0; fromBottom < H; ++fromBottom) {
        const int row = H - 1 - fromBottom;
        if (fromBottom % 5 == 3) {
            spec.Pixels.insert(spec.Pixels.end(), {0, 2, 0, 1}); // one row up, then this row ends
            continue;
        }
        for (int x = 0; x < W; x += 2) {
            spec.Pixels.insert(spec.Pixels.end(), {2, Index(x, row)});
        }
        spec.Pixels.insert(spec.Pixels.end(), {0, 0});
    }
    spec.Pixels.insert(spec.Pixels.end(), {0, 1});
    WriteBytes(path, test::MakeBmp(spec));
}

void WritePng(const std::string& path, bool alpha, bool interlaced) {
    std::vector<test::Samples> rows;
    for (int y = 0; y < H; ++y) {
        test::Samples row;
        for (int x = 0; x < W; ++x) {
            for (int c = 0; c < 3; ++c) {
                row.push_back(Sample(x, y, c));
            }
            if (alpha) {
                row.push_back(static_cast<std::uint8_t>((x * 3 + y) % 256));
            }
        }
        rows.push_back(std::move(row));
    }
    test::WritePngFile(path, W, H, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, 8, rows,
                       interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE);
}

// A frame smaller than the screen, offset into it, with a transparent colour.
void WriteGif(const std::string& path, bool interlaced) {
    test::GifFrame frame;
    frame.Left = 20;
    frame.Top = 10;
    frame.Width = W - 40;
    frame.Height = H - 30;
    frame.Interlaced = interlaced;
    frame.Transparent = 3;
    for (int y = 0; y < frame.Height; ++y) {
        for (int x = 0; x < frame.Width; ++x) {
            frame.Indices.push_back(Index(x, y));
        }
    }
    std::vector<std::uint32_t> colors;
    for (int i = 0; i < 16; ++i) {
        colors.push_back(static_cast<std::uint32_t>(i * 0x0F0A05));
    }
    test::WriteGifFile(path, W, H, colors, {frame});
}

void WriteJpeg(const std::string& path, bool progressive, J_COLOR_SPACE in = JCS_RGB, int components = 3) {
    test::JpegSpec spec;
    spec.Width = W;
    spec.Height = H;
    spec.Components = components;
    spec.In = in;
    spec.Progressive = progressive;
    spec.Quality = 90;
    test::WriteJpegFile(path, spec, [](int x, int y, int c) { return Sample(x, y, c % 3); });
}

struct Format {
    const char* Name;
    std::function<void(const std::string&)> Write;
    bool Exact; // false: a JPEG scaled down is decoded at a smaller scale, so it may differ a little
};

const std::vector<Format>& Formats() {
    static const std::vector<Format> formats{
        {"bmp24",
         [](const std::string& p) {
             SaveBmpToFile(
                 test::MakePicture(W, H,
                                   [](int x, int y) {
                                       return test::Bgr{Sample(x, y, 2), Sample(x, y, 1), Sample(x, y, 0)};
                                   }),
                 p);
         },
         true},
        {"bmp4", WriteBmp4, true},
        {"bmp_rle8", WriteBmpRle8, true},
        {"png", [](const std::string& p) { WritePng(p, false, false); }, true},
        {"png_alpha", [](const std::string& p) { WritePng(p, true, false); }, true},
        {"png_interlaced_alpha", [](const std::string& p) { WritePng(p, true, true); }, true},
        {"gif", [](const std::string& p) { WriteGif(p, false); }, true},
        {"gif_interlaced", [](const std::string& p) { WriteGif(p, true); }, true},
        {"jpeg", [](const std::string& p) { WriteJpeg(p, false); }, false},
        {"jpeg_progressive", [](const std::string& p) { WriteJpeg(p, true); }, false},
        {"jpeg_gray", [](const std::string& p) { WriteJpeg(p, false, JCS_GRAYSCALE, 1); }, false},
        {"jpeg_cmyk", [](const std::string& p) { WriteJpeg(p, false, JCS_CMYK, 4); }, false},
    };
    return formats;
}

// The region cut from the whole picture, then averaged: what the placed loader must give.
TBitmap Reference(const TBitmap& whole, const PlacedRegion& r) {
    TAreaAverager averager(r.Width, r.Height, r.OutWidth, r.OutHeight);
    for (int y = 0; y < r.Height; ++y) {
        averager.AddRow(y, whole.ScanLine(r.Y + y) + 3 * static_cast<std::size_t>(r.X));
    }
    return averager.Result();
}

PlaceChooser Always(const PlacedRegion& region) {
    return [region](int, int) { return std::variant<PlacedRegion, std::string>(region); };
}

struct Difference {
    double Mean = 0;
    int Largest = 0;
};

Difference Compare(const TBitmap& a, const TBitmap& b) {
    Difference d;
    long total = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int i = 0; i < 3 * a.Width(); ++i) {
            const int diff = std::abs(a.ScanLine(y)[i] - b.ScanLine(y)[i]);
            total += diff;
            d.Largest = std::max(d.Largest, diff);
        }
    }
    d.Mean = static_cast<double>(total) / (3.0 * a.Width() * a.Height());
    return d;
}

TEST(PlacedPicture, EveryRegionOfEveryFormatIsTheRegionOfTheWholePicture) {
    const test::ScratchFolder dir;
    const PlacedRegion regions[] = {
        {0, 0, 240, 128, 240, 128},  // the top-left part, unscaled
        {37, 51, 101, 90, 101, 90},  // an inner part, unscaled
        {299, 199, 1, 1, 1, 1},      // the last pixel
        {0, 0, W, H, W, H},          // the whole, unscaled
        {0, 0, W, H, 192, 128},      // fitted
        {13, 7, 250, 150, 100, 60},  // a part, scaled
        {100, 30, 180, 170, 37, 91}, // scaled unevenly
        {0, 0, W, H, 1, 1},          // to one pixel
        {150, 0, 150, H, 75, 100},   // the right half
    };
    for (const Format& format : Formats()) {
        const std::string path = dir.PathOf(format.Name);
        format.Write(path);
        const TBitmap whole = LoadPicture(path);
        ASSERT_EQ(whole.Width(), W) << format.Name;
        ASSERT_EQ(whole.Height(), H) << format.Name;
        for (const PlacedRegion& r : regions) {
            const std::string what = std::string(format.Name) + " at " + std::to_string(r.X) + "," +
                                     std::to_string(r.Y) + " " + std::to_string(r.Width) + "x" +
                                     std::to_string(r.Height) + " to " + std::to_string(r.OutWidth) + "x" +
                                     std::to_string(r.OutHeight);
            PlacedLoad load = LoadPlacedPicture(path, Always(r));
            ASSERT_TRUE(std::holds_alternative<PlacedPicture>(load)) << what;
            const PlacedPicture& placed = std::get<PlacedPicture>(load);
            EXPECT_EQ(placed.SourceWidth, W) << what;
            EXPECT_EQ(placed.SourceHeight, H) << what;
            const TBitmap expected = Reference(whole, r);
            ASSERT_EQ(placed.Picture.Width(), r.OutWidth) << what;
            ASSERT_EQ(placed.Picture.Height(), r.OutHeight) << what;
            const bool unscaled = r.OutWidth == r.Width && r.OutHeight == r.Height;
            if (format.Exact || unscaled) {
                EXPECT_TRUE(placed.Picture == expected) << what;
            } else {
                // Decoded at a smaller scale, at least twice the output's size, then averaged: the
                // region's edges fall on the scaled picture's pixels to the nearest one, and a block's
                // mean differs a little from its decoded pixels' (up to 2 levels for the whole picture
                // in one pixel).
                const Difference d = Compare(placed.Picture, expected);
                EXPECT_LE(d.Mean, 2.0) << what;
                EXPECT_LE(d.Largest, 12) << what;
            }
        }
        // The same bytes from memory give the same pictures.
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        const PlacedRegion r = regions[5];
        EXPECT_TRUE(std::get<PlacedPicture>(LoadPlacedPictureFromBytes(bytes, Always(r))).Picture ==
                    std::get<PlacedPicture>(LoadPlacedPicture(path, Always(r))).Picture)
            << format.Name;
    }
}

TEST(PlacedPicture, TheChooserSeesTheHeadersSizeAndItsReasonComesBackBeforeAnyPixelIsRead) {
    const test::ScratchFolder dir;
    for (const Format& format : Formats()) {
        const std::string path = dir.PathOf(format.Name);
        format.Write(path);
        // Everything after the first 1200 bytes replaced by garbage: decoding any pixel would fail.
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        for (std::size_t i = 1200; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 7);
        }
        int seenWidth = 0;
        int seenHeight = 0;
        const PlaceChooser refuse = [&](int width, int height) {
            seenWidth = width;
            seenHeight = height;
            return std::variant<PlacedRegion, std::string>("no room");
        };
        PlacedLoad load = LoadPlacedPictureFromBytes(bytes, refuse);
        ASSERT_TRUE(std::holds_alternative<std::string>(load)) << format.Name;
        EXPECT_EQ(std::get<std::string>(load), "no room") << format.Name;
        EXPECT_EQ(seenWidth, W) << format.Name;
        EXPECT_EQ(seenHeight, H) << format.Name;
    }
}

TEST(PlacedPicture, DecodedRgbaPixelsArePlacedAsTheSamePixelsInAFile) {
    const test::ScratchFolder dir;
    const std::string path = dir.PathOf("alpha.png");
    WritePng(path, true, false);
    // The same pixels as the browser hands them on: red, green, blue, alpha, rows padded.
    constexpr std::size_t stride = 4 * W + 8;
    std::vector<std::uint8_t> rgba(stride * H);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p =
                rgba.data() + static_cast<std::size_t>(y) * stride + 4 * static_cast<std::size_t>(x);
            p[0] = Sample(x, y, 0);
            p[1] = Sample(x, y, 1);
            p[2] = Sample(x, y, 2);
            p[3] = static_cast<std::uint8_t>((x * 3 + y) % 256);
        }
    }
    for (const PlacedRegion& r :
         {PlacedRegion{0, 0, 240, 128, 240, 128}, PlacedRegion{13, 7, 250, 150, 100, 60}}) {
        const PlacedLoad fromFile = LoadPlacedPicture(path, Always(r));
        const PlacedLoad fromPixels = PlaceRgbaPicture(rgba, W, H, stride, Always(r));
        EXPECT_TRUE(std::get<PlacedPicture>(fromPixels).Picture == std::get<PlacedPicture>(fromFile).Picture);
    }
    EXPECT_EQ(std::get<std::string>(PlaceRgbaPicture(
                  rgba, W, H, stride, [](int, int) { return std::variant<PlacedRegion, std::string>("x"); })),
              "x");
}

TEST(PlacedPicture, PicturesTooCostlyToHoldWholeAreRefusedFromTheirHeaders) {
    // A 65535 x 65535 interlaced GIF: every line of its four passes would be decoded.
    Bytes gif{'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x40, 2, 2, 0x4C, 0x01, 0, 0x3B});
    try {
        LoadPictureFromBytes(gif, 240, 128);
        ADD_FAILURE() << "an interlaced GIF of 65535 x 65535 was decoded";
    } catch (const ELimitExceeded& error) {
        EXPECT_STREQ(error.what(), "Interlaced GIF image is larger than 100 million pixels");
    }
    // A BMP 2,000,000 pixels wide, to scale down: averaging would hold 32 MB of shares of its columns.
    test::BmpSpec spec;
    spec.Width = 2'000'000;
    spec.Height = 2;
    spec.BitCount = 1;
    spec.ColorsUsed = 2;
    test::Put(spec.Palette, 0, 4);
    test::Put(spec.Palette, 0xFFFFFF, 4);
    spec.Pixels.assign(2 * 250'000, 0x55);
    const Bytes wide = test::MakeBmp(spec);
    try {
        LoadPlacedPictureFromBytes(wide, Always({0, 0, 2'000'000, 2, 240, 1}));
        ADD_FAILURE() << "a picture 2,000,000 pixels wide was scaled";
    } catch (const ELimitExceeded& error) {
        EXPECT_STREQ(error.what(), "Picture is longer than 1000000 pixels on a side to scale");
    }
    // Its top-left part is taken all the same.
    const TBitmap part = LoadPictureFromBytes(wide, 240, 128);
    EXPECT_EQ(part.Width(), 240);
    EXPECT_EQ(part.Height(), 2);

    // Without the interlace bit only the lines down to the part taken are read: this one has none.
    gif[gif.size() - 7] = 0;
    EXPECT_THROW(LoadPictureFromBytes(gif, 240, 128), EInvalidGraphic);
}

} // namespace
} // namespace dithora
