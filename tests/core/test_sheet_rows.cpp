// A sheet converted as the loader reads it, row by row, against the same sheet loaded whole and cut:
// every kind of row the decoders hand over (red-first PNG rows with alpha, rows without alpha, a
// GIF's interlaced rows out of order) gives each cell the same levels and mask.

#include "core/sprite_sheet.h"
#include "picture_files.h"
#include "pictures/picture_loader.h"
#include "pictures/picture_rows.h"
#include "tests/support/bmp_bytes.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dithora {
namespace {

using test::Samples;

// With 8 x 8 sprites this gives 3 columns and 2 rows, the 6 cells the first test expects.
constexpr int Width = 24;
constexpr int Height = 16;
// Neither gray nor the same with red and blue swapped.
constexpr std::uint32_t Keyed = 0x3060C0;

// Colour channel c (0 red) of pixel (x, y): a spread of colours, and the keyed colour at every
// seventh pixel.
std::uint8_t Channel(int x, int y, int c) {
    // A row adds 24 to the count, which is 3 modulo 7, so the keyed pixels shift from row to row:
    // x = 3, 10, 17 in row 0 and x = 0, 7, 14, 21 in row 1.
    if ((x + y * Width) % 7 == 3) {
        // The shift is 16, 8 or 0, so channels 0, 1 and 2 give 0x30, 0x60 and 0xC0.
        return static_cast<std::uint8_t>(Keyed >> (16 - 8 * c) & 0xFF);
    }
    return static_cast<std::uint8_t>((x * 37 + y * 11 + c * 85) % 256);
}

// Coverage of every kind: clear, the blends just below and at the opaque threshold, opaque.
std::uint8_t Coverage(int x, int y) {
    constexpr std::uint8_t kinds[] = {255, 0, 64, 127, 128, 200, 255, 255};
    // 3 and 8 share no factor, so any 8 neighbouring pixels in a row meet all eight entries.
    return kinds[(x * 3 + y) % 8];
}

// Builds the rows top to bottom by letting the callback append one pixel's samples at a time. The
// channel count only checks the result: an RGBA row must end up with 24 x 4 = 96 samples.
std::vector<Samples> Rows(int channels, const std::function<void(int, int, Samples&)>& pixel) {
    std::vector<Samples> rows(Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            pixel(x, y, rows[static_cast<std::size_t>(y)]);
        }
        EXPECT_EQ(rows[static_cast<std::size_t>(y)].size(), static_cast<std::size_t>(Width * channels));
    }
    return rows;
}

void WriteRgba(const std::string& path, int interlace) {
    test::WritePngFile(
        path, Width, Height, PNG_COLOR_TYPE_RGB_ALPHA, 8,
        Rows(
            4,
            [](int x, int y, Samples& row) {
                row.insert(row.end(), {Channel(x, y, 0), Channel(x, y, 1), Channel(x, y, 2), Coverage(x, y)});
            }),
        interlace);
}

void WriteRgb(const std::string& path) {
    test::WritePngFile(path, Width, Height, PNG_COLOR_TYPE_RGB, 8, Rows(3, [](int x, int y, Samples& row) {
                           row.insert(row.end(), {Channel(x, y, 0), Channel(x, y, 1), Channel(x, y, 2)});
                       }));
}

// The gray is the green channel, so keyed pixels become 0x60. No gray equals the keyed colour, and
// transparency here can come only from the alpha.
void WriteGrayAlpha(const std::string& path) {
    test::WritePngFile(path, Width, Height, PNG_COLOR_TYPE_GRAY_ALPHA, 8,
                       Rows(2, [](int x, int y, Samples& row) {
                           row.insert(row.end(), {Channel(x, y, 1), Coverage(x, y)});
                       }));
}

// An interlaced GIF of 8 colours, index 5 transparent, the keyed colour index 2.
void WriteGif(const std::string& path) {
    test::GifFrame frame;
    frame.Width = Width;
    frame.Height = Height;
    frame.Interlaced = true;
    frame.Transparent = 5;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // Indices are listed in picture order, whatever order the file stores the rows in.
            // Each index occurs once in any 8 neighbouring pixels, so every row of an 8 x 8 cell
            // has one transparent pixel and one of the keyed colour.
            frame.Indices.push_back(static_cast<std::uint8_t>((x + 2 * y) % 8));
        }
    }
    test::WriteGifFile(path, Width, Height,
                       {0x000000, 0xFFFFFF, Keyed, 0x808080, 0x204060, 0x00FF00, 0xC0C0C0, 0x402010},
                       {frame});
}

TEST(SheetRows, ASheetReadRowByRowIsTheSheetLoadedWhole) {
    const test::ScratchFolder dir;
    struct Picture {
        std::string Name;
        std::function<void(const std::string&)> Write;
        bool Covered; // has transparency of its own
    };
    const Picture pictures[] = {
        {"rgba.png", [](const std::string& p) { WriteRgba(p, PNG_INTERLACE_NONE); }, true},
        {"rgba-interlaced.png", [](const std::string& p) { WriteRgba(p, PNG_INTERLACE_ADAM7); }, true},
        {"rgb.png", WriteRgb, false},
        {"gray-alpha.png", WriteGrayAlpha, true},
        {"interlaced.gif", WriteGif, true},
    };
    // Masked asks for transparency in the result and Colour is the optional key. The last setting
    // has a key but no mask, and must yield no transparent pixel.
    struct Settings {
        bool Masked;
        std::optional<std::uint32_t> Colour;
        TDitherMode Mode;
        std::vector<std::uint8_t> Shades;
    };
    const Settings settings[] = {
        {false, std::nullopt, TDitherMode::None, {}},
        {true, std::nullopt, TDitherMode::None, {}},
        {true, Keyed, TDitherMode::None, {}},
        {true, Keyed, TDitherMode::FloydSteinberg, {}},
        {true, std::nullopt, TDitherMode::Ordered, {255, 176, 96, 0}},
        {false, Keyed, TDitherMode::None, {255, 176, 96, 0}},
    };
    for (const Picture& picture : pictures) {
        const std::string path = dir.PathOf(picture.Name);
        picture.Write(path);
        std::vector<std::uint8_t> alpha;
        // The reference path: the whole picture is decoded once, with its alpha beside it, and
        // then cut anew for each setting.
        const TBitmap whole = LoadPicture(path, MaxSheetSide + 1, MaxSheetSide + 1, &alpha);
        ASSERT_EQ(whole.Width(), Width) << picture.Name;
        for (const Settings& s : settings) {
            for (const SpriteOrder order : {SpriteOrder::Rows, SpriteOrder::Columns}) {
                // One settings object serves both paths, so a difference can come only from how
                // the rows arrive.
                SheetSettings sheet{8, 8, order, 4, s.Mode, false, 10, 120, s.Shades};
                const ConvertedSheet expected = ConvertSheet(whole, {s.Masked, alpha, s.Colour}, sheet);
                // A collector takes one picture and is closed by Finish, so each combination gets
                // its own.
                TSheetRows rows(sheet, s.Masked, s.Colour);
                ReadPictureRows(path, MaxSheetSide + 1, MaxSheetSide + 1, rows);
                const ConvertedSheet got = rows.Finish();
                const std::string what = picture.Name + (s.Masked ? " masked" : "") +
                                         (s.Colour ? " keyed" : "") + " " +
                                         std::string(DitherModeName(s.Mode));
                // This has to stop the test on a wrong count, because the loop below indexes the
                // expected cells by the same number.
                ASSERT_EQ(got.Cells.size(), 6u) << what;
                EXPECT_EQ(got.Masked, s.Masked) << what;
                bool anyClear = false;
                for (std::size_t n = 0; n < got.Cells.size(); ++n) {
                    EXPECT_EQ(got.Cells[n].Column, expected.Cells[n].Column) << what;
                    EXPECT_EQ(got.Cells[n].Levels, expected.Cells[n].Levels) << what << " cell " << n;
                    EXPECT_EQ(got.Cells[n].Transparent, expected.Cells[n].Transparent)
                        << what << " cell " << n;
                    // A non-zero byte marks a transparent pixel. Without this tally, two results
                    // that both lost their masks would still compare equal.
                    for (const std::uint8_t clear : got.Cells[n].Transparent) {
                        anyClear = anyClear || clear != 0;
                    }
                }
                // Every masked case with transparency or a key has transparent pixels to get right.
                EXPECT_EQ(anyClear, s.Masked && (picture.Covered || s.Colour)) << what;
            }
        }
    }
}

// The optional callback receives each finished cell and may take its contents. A GIF stores rows
// 0, 8, 4, 12, then 2, 6, 10, 14, then the odd ones, so the upper sprites are complete only when
// row 7 arrives in the last pass. Floyd-Steinberg is the harder case, as it carries error from one
// row into the next.
TEST(SheetRows, EachCellIsHandedOnOnceItsRowsAreIn) {
    const test::ScratchFolder dir;
    const std::string path = dir.PathOf("interlaced.gif");
    WriteGif(path); // its rows come out of order
    for (const TDitherMode mode : {TDitherMode::None, TDitherMode::FloydSteinberg}) {
        for (const SpriteOrder order : {SpriteOrder::Rows, SpriteOrder::Columns}) {
            const SheetSettings settings{8, 8, order, 4, mode};
            TSheetRows whole(settings, true, std::nullopt);
            ReadPictureRows(path, 100, 100, whole);
            // The same rows without a callback give the reference, with the cells kept until
            // Finish.
            const ConvertedSheet expected = whole.Finish();
            std::vector<std::optional<SheetCell>> handed(expected.Cells.size());
            TSheetRows rows(settings, true, std::nullopt, [&](std::size_t n, SheetCell& cell) {
                ASSERT_LT(n, handed.size());
                EXPECT_FALSE(handed[n]) << "cell " << n << " twice";
                // The copy must come before the cell is emptied, or there would be nothing left to
                // compare.
                handed[n] = cell;
                // Assigning a new vector also gives up the storage, which clear() would keep.
                cell.Levels = std::vector<std::uint8_t>();
                cell.Transparent = std::vector<std::uint8_t>();
            });
            ReadPictureRows(path, 100, 100, rows);
            // Finish comes before the checks, so cells handed on as late as this call count too.
            const ConvertedSheet got = rows.Finish();
            for (std::size_t n = 0; n < expected.Cells.size(); ++n) {
                // The optional is dereferenced below, so a cell that was never handed on must end
                // the test here.
                ASSERT_TRUE(handed[n]) << "cell " << n;
                EXPECT_EQ(handed[n]->Levels, expected.Cells[n].Levels) << "cell " << n;
                EXPECT_EQ(handed[n]->Transparent, expected.Cells[n].Transparent) << "cell " << n;
                // Emptied when handed on, it stays empty.
                EXPECT_TRUE(got.Cells[n].Levels.empty()) << "cell " << n;
            }
        }
    }
}

TEST(SheetRows, RowsADamagedFileNeverGivesAreBlack) {
    // A 4 x 3 run-length BMP whose data ends (end of bitmap) after the bottom row's two pixels: the
    // decoder hands over fewer rows than the picture has.
    test::BmpSpec spec;
    spec.Width = 4;
    spec.Height = 3;
    spec.BitCount = 8;
    spec.Compression = 1;
    spec.ColorsUsed = 2;
    // Four bytes an entry: index 0 is white and index 1 is gray. With white at 0, pixels left out
    // of the data can't pass for black by way of the palette.
    spec.Palette = {0xFF, 0xFF, 0xFF, 0, 0x80, 0x80, 0x80, 0};
    // A run of two pixels of index 1, then the end-of-bitmap code 0, 1. BMP rows start at the
    // bottom, so only the left half of the last row is given.
    spec.Pixels = {2, 1, 0, 1};
    const test::Bytes file = test::MakeBmp(spec);
    const TBitmap whole = LoadPictureFromBytes(file);
    ASSERT_EQ(whole.Height(), 3);
    for (const bool masked : {false, true}) {
        // Two cells of 2 x 3: the left one holds both gray pixels, the right one gets nothing from
        // the file.
        const SheetSettings sheet{2, 3, SpriteOrder::Rows, 4, TDitherMode::None};
        // The key is black, so with a mask the pixels never given must come out transparent as
        // well, in both paths.
        const ConvertedSheet expected = ConvertSheet(whole, {masked, {}, 0x000000}, sheet);
        TSheetRows rows(sheet, masked, 0x000000);
        ReadPictureRowsFromBytes(file, 100, 100, rows);
        const ConvertedSheet got = rows.Finish();
        ASSERT_EQ(got.Cells.size(), 2u);
        for (std::size_t n = 0; n < 2; ++n) {
            EXPECT_EQ(got.Cells[n].Levels, expected.Cells[n].Levels) << masked << " cell " << n;
            EXPECT_EQ(got.Cells[n].Transparent, expected.Cells[n].Transparent) << masked << " cell " << n;
        }
    }
}

TEST(SheetRows, ASizeThatCantBeCutIsRefusedBeforeAnyRow) {
    const test::ScratchFolder dir;
    const std::string path = dir.PathOf("rgb.png");
    WriteRgb(path);
    // 16 rows make one sprite, but 24 columns make one and a half, so the width is what fails.
    TSheetRows rows(SheetSettings{16, 16}, false, std::nullopt);
    try {
        ReadPictureRows(path, MaxSheetSide + 1, MaxSheetSide + 1, rows);
        // Reached only if the read returns normally. The refusal has to come out of
        // ReadPictureRows itself, without waiting for Finish.
        FAIL() << "not refused";
    } catch (const ESheetRefused& refused) {
        EXPECT_STREQ(refused.what(), "the sheet is 24 x 16, not a whole number of 16 x 16 sprites");
    }
    // An empty file reaches no row: a 0 x 0 sheet.
    TSheetRows empty(SheetSettings{8, 8}, false, std::nullopt);
    // Reading the empty file must not throw. The collector never learns a size, so the refusal
    // comes from Finish.
    ReadPictureRows(dir.Write("empty.png", std::string()), 100, 100, empty);
    EXPECT_THROW(empty.Finish(), ESheetRefused);
}

} // namespace
} // namespace dithora
