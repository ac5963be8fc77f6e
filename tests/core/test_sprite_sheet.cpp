// Cutting a sheet into cells: their order, the sizes refused, each cell converted exactly as the same
// picture on its own, and the mask from transparency.

#include "core/conversion_state.h"
#include "core/sprite_sheet.h"
#include "tests/support/pictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace dithora {
namespace {

// The cell at (column, row) of a sheet, as a picture of its own.
TBitmap CellOf(const TBitmap& sheet, int column, int row, int width, int height) {
    TBitmap cell(width, height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(cell.ScanLine(y), sheet.ScanLine(row * height + y) + 3 * column * width,
                    3 * static_cast<std::size_t>(width));
    }
    return cell;
}

// The expected levels come from a fresh TConversionState given just that cell's pixels. Dithering
// that carried error across a cell edge, or a block of cells converted with the wrong offset,
// would therefore show up as a difference in Levels.
TEST(SpriteSheet, EachCellHasTheLevelsOfThatPictureConvertedAlone) {
    struct Case {
        int SheetWidth, SheetHeight, CellWidth, CellHeight;
        std::vector<TDitherMode> Modes;
    };
    // The small sheet in every mode; a sheet larger than a screen, converted in several blocks of
    // cells when it is not dithered, with blocks cut short at its right and lower edges.
    const Case cases[] = {
        {36, 20, 12, 10, std::vector<TDitherMode>(std::begin(AllDitherModes), std::end(AllDitherModes))},
        {300, 140, 20, 20, {TDitherMode::None, TDitherMode::FloydSteinberg}},
    };
    for (const Case& c : cases) {
        const TBitmap sheet = test::MixedPicture(c.SheetWidth, c.SheetHeight);
        // Both divisions are exact for these sheets: 36 x 20 gives 3 columns and 2 rows, 300 x 140
        // gives 15 columns and 7 rows.
        const int columns = c.SheetWidth / c.CellWidth;
        const int rows = c.SheetHeight / c.CellHeight;
        for (const TDitherMode mode : c.Modes) {
            for (const SpriteOrder order : {SpriteOrder::Rows, SpriteOrder::Columns}) {
                // The 4, mode, true, 20 and 130 must match what the lone conversion below is
                // given, or the two results can't be compared.
                SheetSettings settings{c.CellWidth, c.CellHeight, order, 4, mode, true, 20, 130};
                const ConvertedSheet converted = ConvertSheet(sheet, {}, settings);
                ASSERT_EQ(converted.Columns, columns);
                ASSERT_EQ(converted.Rows, rows);
                // These are assertions, not expectations, because the positions worked out below
                // rest on these counts.
                ASSERT_EQ(converted.Cells.size(), static_cast<std::size_t>(columns * rows));
                for (std::size_t n = 0; n < converted.Cells.size(); ++n) {
                    const SheetCell& cell = converted.Cells[n];
                    const int i = static_cast<int>(n);
                    // Index n counts along a row first, or down a column first. With 3 columns and
                    // 2 rows, cell 4 is at column 1, row 1 in row order, but at column 2, row 0 in
                    // column order.
                    const int column = order == SpriteOrder::Rows ? i % columns : i / rows;
                    const int row = order == SpriteOrder::Rows ? i / columns : i % rows;
                    EXPECT_EQ(cell.Column, column);
                    EXPECT_EQ(cell.Row, row);
                    // A new state for each cell, so that nothing can carry over from the cell
                    // before.
                    TConversionState alone;
                    alone.ColorCount = 4;
                    alone.DitherMode = mode;
                    alone.Inverted = true;
                    TBitmap picture = CellOf(sheet, column, row, c.CellWidth, c.CellHeight);
                    // AdmitPicture returns the problem, if there is one, so an empty result means
                    // the picture was accepted.
                    ASSERT_FALSE(alone.AdmitPicture(picture));
                    alone.ConvertLevels(20, 130);
                    EXPECT_EQ(cell.Levels, alone.LevelData) << DitherModeName(mode) << " cell " << n;
                    // No transparency was asked for, so the list must be empty, not filled with
                    // zeros.
                    EXPECT_TRUE(cell.Transparent.empty());
                }
            }
        }
    }
}

TEST(SpriteSheet, SizesThatCantBeCutAreRefusedNamingBoth) {
    struct Case {
        int SheetWidth, SheetHeight, CellWidth, CellHeight;
        std::optional<std::string> Problem;
    };
    // The cases sit on both sides of each limit. 4097 divides evenly by a width of 1, so just the
    // size limit can refuse it. 480 is no multiple of 241, yet the message expected is the one
    // about the sprite size, which fixes which problem is reported first. 0 x 0 leaves no
    // remainder either, so a remainder test alone would let it through.
    const Case cases[] = {
        {32, 16, 16, 16, std::nullopt},
        {4096, 4096, 16, 16, std::nullopt},
        {240, 128, 240, 128, std::nullopt},
        {33, 16, 16, 16, "the sheet is 33 x 16, not a whole number of 16 x 16 sprites"},
        {32, 15, 16, 16, "the sheet is 32 x 15, not a whole number of 16 x 16 sprites"},
        {4097, 16, 1, 16, "the sheet is 4097 x 16, larger than 4096 x 4096"},
        {480, 128, 241, 128, "a sprite of 241 x 128 is not within 1 x 1 to 240 x 128"},
        {240, 129, 240, 129, "a sprite of 240 x 129 is not within 1 x 1 to 240 x 128"},
        {0, 0, 8, 8, "the sheet is 0 x 0, not a whole number of 8 x 8 sprites"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SheetProblem(c.SheetWidth, c.SheetHeight, c.CellWidth, c.CellHeight), c.Problem)
            << c.SheetWidth << "x" << c.SheetHeight << " in " << c.CellWidth << "x" << c.CellHeight;
    }
    // ConvertSheet must refuse by itself what SheetProblem reports, for callers that don't ask
    // first.
    EXPECT_THROW(ConvertSheet(TBitmap(33, 16), {}, SheetSettings{16, 16}), std::invalid_argument);
}

TEST(SpriteSheet, TransparentPixelsFromAlphaAndColourAreWhiteAndMasked) {
    // 4 x 2: black except one magenta pixel; alpha clears two others (127 clear, 128 opaque).
    const TBitmap sheet = test::MakePicture(4, 2, [](int x, int y) {
        // The magenta pixel is the last of the sheet, index 7, which makes it index 3 of the right
        // cell.
        return x == 3 && y == 1 ? test::Bgr{0xFF, 0x00, 0xFF} : test::Gray(0);
    });
    // One value per sheet pixel, row by row. The left cell takes indexes 0, 1, 4 and 5, that is
    // 255, 127, 0 and 255, so its mask is 0, 1, 1, 0. The right cell takes 128, 255, 255 and 255
    // and has nothing clear.
    const std::vector<std::uint8_t> alpha{255, 127, 128, 255, 0, 255, 255, 255};
    struct Case {
        SheetTransparency Transparency;
        std::vector<std::uint8_t> Left, Right; // the two 2 x 2 cells' transparency
    };
    // Alpha alone, colour alone, then both: a pixel is transparent as soon as either of them says
    // so.
    const Case cases[] = {
        {{true, alpha, std::nullopt}, {0, 1, 1, 0}, {0, 0, 0, 0}},
        {{true, {}, 0xFF00FF}, {0, 0, 0, 0}, {0, 0, 0, 1}},
        {{true, alpha, 0xFF00FF}, {0, 1, 1, 0}, {0, 0, 0, 1}},
    };
    // Inverted, black becomes white (level 0) anyway; the transparent pixels stay 0 in every layer.
    for (const Case& c : cases) {
        for (const bool inverted : {false, true}) {
            SheetSettings settings{2, 2, SpriteOrder::Rows, 4, TDitherMode::None, inverted};
            const ConvertedSheet converted = ConvertSheet(sheet, c.Transparency, settings);
            ASSERT_TRUE(converted.Masked);
            EXPECT_EQ(converted.Cells[0].Transparent, c.Left);
            EXPECT_EQ(converted.Cells[1].Transparent, c.Right);
            // Of the 4 levels, black is 3, or 0 when inverted.
            const std::uint8_t dark = inverted ? 0 : 3;
            for (std::size_t i = 0; i < 4; ++i) {
                // The uninverted run is the telling one: a masked black pixel must give 0 where
                // its opaque neighbour gives 3.
                EXPECT_EQ(converted.Cells[0].Levels[i], c.Left[i] != 0 ? 0 : dark);
                // The magenta pixel is level 1 where it is not masked.
                if (c.Right[i] != 0) {
                    EXPECT_EQ(converted.Cells[1].Levels[i], 0);
                }
            }
        }
    }
    // Not masked: no transparency, whatever the alpha.
    EXPECT_TRUE(
        ConvertSheet(sheet, {false, alpha, std::nullopt}, SheetSettings{2, 2}).Cells[0].Transparent.empty());
    // Seven alpha values for eight pixels: a list that doesn't match the sheet's size is refused.
    EXPECT_THROW(ConvertSheet(sheet, {true, std::span(alpha).first(7), std::nullopt}, SheetSettings{2, 2}),
                 std::invalid_argument);
}

TEST(SpriteSheet, PictureShowsTheShadesAndACheckerboardWhereTransparent) {
    // The sheet is two 8 x 8 cells, black on the left and white on the right. With one row of
    // cells, column order and row order give the same list.
    const TBitmap sheet = test::MakePicture(16, 8, [](int x, int) { return test::Gray(x < 8 ? 0 : 255); });
    std::vector<std::uint8_t> alpha(16 * 8, 255);
    alpha[7 * 16 + 0] = 0; // (0, 7)
    alpha[0 * 16 + 5] = 0; // (5, 0)
    const ConvertedSheet converted =
        ConvertSheet(sheet, {true, alpha, std::nullopt}, SheetSettings{8, 8, SpriteOrder::Columns, 2});
    const TBitmap picture = SheetPicture(converted);
    ASSERT_EQ(picture.Width(), 16);
    ASSERT_EQ(picture.Height(), 8);
    // Reads one pixel in the bitmap's byte order: blue, green, red.
    const auto at = [&](int x, int y) {
        const std::uint8_t* p = picture.ScanLine(y) + 3 * x;
        return test::Bgr{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(1, 1), test::Gray(0));
    EXPECT_EQ(at(9, 1), test::Gray(255));
    // Both points lie in the black cell, so a mask that was ignored would show as black.
    for (const auto& [x, y] : {std::pair{5, 0}, std::pair{0, 7}}) {
        const Bgr c = CheckerboardAt(x, y);
        // The inner parentheses are needed: without them the macro would split its argument at the
        // commas inside the braces.
        EXPECT_EQ(at(x, y), (test::Bgr{c.Blue, c.Green, c.Red}));
        EXPECT_FALSE(c.Blue == c.Green && c.Green == c.Red) << "a checkerboard colour must not be a gray";
    }
    // Neighbouring squares differ.
    EXPECT_NE(CheckerboardAt(0, 0).Red, CheckerboardAt(4, 0).Red);
    EXPECT_NE(CheckerboardAt(0, 0).Red, CheckerboardAt(0, 4).Red);
}

} // namespace
} // namespace dithora
