/*
 * Cuts a sheet into equal cells and turns their pixels into level indices while the sheet's rows
 * come in one at a time. Begin lays out the cells, Row or RowRgba reduces a pixel to a channel sum
 * and a clear flag, and Take stores what valueOf_ holds for that sum. Once a row of cells is
 * complete, RowOfCellsDone dithers it if need be and hands it on. Finish fills in rows that never
 * came and gives the sheet away. ConvertSheet drives the same path from a bitmap, and SheetPicture
 * draws the outcome.
 */
#include "core/sprite_sheet.h"

#include "core/conversion_state.h"
#include "core/shade.h"
#include "pictures/over_white.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace dithora {

namespace {

// Squares of this many pixels a side.
constexpr int CheckerSquare = 4;
constexpr Bgr CheckerLight{255, 200, 200};
constexpr Bgr CheckerDark{230, 150, 150};

TShades ShadesOf(const SheetSettings& settings) {
    if (settings.ScreenShades.empty()) {
        return TShades(settings.ColorCount);
    }
    // The length needs its own test: three good shades pass IsScreenShades, yet with a ColorCount
    // of 4 the sheet would claim a level that has no shade.
    if (settings.ScreenShades.size() != static_cast<std::size_t>(settings.ColorCount) ||
        !IsScreenShades(settings.ScreenShades)) {
        throw std::logic_error("ScreenShades must be ColorCount grays, white first, strictly decreasing");
    }
    return TShades::OfScreen(settings.ScreenShades);
}

} // namespace

std::optional<std::string> SheetProblem(int sheetWidth, int sheetHeight, int cellWidth, int cellHeight) {
    const std::string cell = SizeText(cellWidth, cellHeight);
    // The cell is judged first because the remainders below divide by its sides.
    if (cellWidth < 1 || cellHeight < 1 || cellWidth > MaxSpriteWidth || cellHeight > MaxSpriteHeight) {
        return "a sprite of " + cell + " is not within 1 x 1 to " + SizeText(MaxSpriteWidth, MaxSpriteHeight);
    }
    const std::string sheet = SizeText(sheetWidth, sheetHeight);
    if (sheetWidth > MaxSheetSide || sheetHeight > MaxSheetSide) {
        return "the sheet is " + sheet + ", larger than " + SizeText(MaxSheetSide, MaxSheetSide);
    }
    // Zero needs its own test, since 0 % cellWidth is 0 and would pass as a whole number of cells.
    if (sheetWidth < 1 || sheetHeight < 1 || sheetWidth % cellWidth != 0 || sheetHeight % cellHeight != 0) {
        return "the sheet is " + sheet + ", not a whole number of " + cell + " sprites";
    }
    return std::nullopt;
}

TSheetRows::TSheetRows(const SheetSettings& settings, bool masked, std::optional<std::uint32_t> colour,
                       CellDone cellDone)
    : settings_(settings), choices_{ShadesOf(settings), settings.DitherMode, settings.Inverted,
                                    settings.Brightness, settings.Contrast},
      masked_(masked), colour_(colour), cellDone_(std::move(cellDone)) {
    // A cell's levels are those of the cell converted on its own. Without dithering a pixel's level
    // depends on it alone, so it is worked out as its row arrives; dithered, its gray is kept and
    // the cell dithered once its rows are in.
    valueOf_ = choices_.Mode == TDitherMode::None ? PlainLevelOfSums(choices_)
                                                  : GrayOfSums(choices_.Brightness, choices_.Contrast);
}

void TSheetRows::Begin(int width, int height) {
    if (const auto problem = SheetProblem(width, height, settings_.CellWidth, settings_.CellHeight)) {
        throw ESheetRefused(*problem);
    }
    width_ = width;
    height_ = height;
    sheet_.CellWidth = settings_.CellWidth;
    sheet_.CellHeight = settings_.CellHeight;
    sheet_.Columns = width / settings_.CellWidth;
    sheet_.Rows = height / settings_.CellHeight;
    sheet_.ColorCount = settings_.ColorCount;
    sheet_.ScreenShades = settings_.ScreenShades;
    sheet_.Masked = masked_;
    const int count = sheet_.Columns * sheet_.Rows;
    sheet_.Cells.resize(static_cast<std::size_t>(count));
    cellAt_.resize(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) {
        SheetCell& cell = sheet_.Cells[static_cast<std::size_t>(n)];
        // On a sheet of 3 columns and 2 rows, cell 4 is at column 1, row 1 when read by rows, and
        // at column 2, row 0 when read by columns.
        cell.Column = settings_.Order == SpriteOrder::Rows ? n % sheet_.Columns : n / sheet_.Rows;
        cell.Row = settings_.Order == SpriteOrder::Rows ? n / sheet_.Columns : n % sheet_.Rows;
        // The way back from a place to the sheet's order: pixel rows arrive by place, whatever
        // order the cells are numbered in.
        cellAt_[static_cast<std::size_t>(cell.Row * sheet_.Columns + cell.Column)] =
            static_cast<std::size_t>(n);
    }
    given_.assign(static_cast<std::size_t>(height), false);
    rowsIn_.assign(static_cast<std::size_t>(sheet_.Rows), 0);
}

void TSheetRows::RowOfCellsDone(std::size_t r) {
    const std::size_t* cellAt = cellAt_.data() + r * static_cast<std::size_t>(sheet_.Columns);
    for (int column = 0; column < sheet_.Columns; ++column) {
        SheetCell& cell = sheet_.Cells[cellAt[column]];
        if (choices_.Mode != TDitherMode::None) {
            // The grays are copied out because the call puts the levels into cell.Levels, the very
            // vector they were gathered in.
            const std::vector<std::uint8_t> grays = cell.Levels;
            LevelsOfGrays(grays, settings_.CellWidth, settings_.CellHeight, choices_, cell.Levels);
            // Transparent pixels are 0 (white) in every layer; undithered they are 0 already.
            for (std::size_t i = 0; i < cell.Transparent.size(); ++i) {
                // Cleared only after dithering, so the grays of transparent pixels still take part
                // in it. Without a mask Transparent is empty and the loop does nothing.
                cell.Levels[i] = cell.Transparent[i] != 0 ? 0 : cell.Levels[i];
            }
        }
        if (cellDone_) {
            // Cells are handed on by place, left to right, so their numbers can skip: 3 columns
            // and 2 rows read by columns give 0, 2, 4 and then 1, 3, 5. Take refuses repeated
            // rows, so nothing is written to a cell after this.
            cellDone_(cellAt[column], cell);
        }
    }
}

bool TSheetRows::IsColour(const std::uint8_t* bgr) const {
    // Blue is the lowest byte of the colour: 0xFF8000 matches the bytes 0x00, 0x80, 0xFF. colour_
    // must hold a value, which Row tests first.
    return bgr[0] == (*colour_ & 0xFF) && bgr[1] == (*colour_ >> 8 & 0xFF) &&
           bgr[2] == (*colour_ >> 16 & 0xFF);
}

template <class ShownAt> void TSheetRows::Take(int y, ShownAt shownAt) {
    // Rows may come in any order, but each only once, as a repeat would upset the count in
    // rowsIn_. Before Begin height_ is 0, so every row is refused.
    if (y < 0 || y >= height_ || given_[static_cast<std::size_t>(y)]) {
        throw std::logic_error("TSheetRows: a row outside the sheet, or given twice");
    }
    given_[static_cast<std::size_t>(y)] = true;
    const auto r = static_cast<std::size_t>(y / settings_.CellHeight);
    if (rowsIn_[r] == 0) {
        // The row of cells' first row: its cells take their pixels now.
        const std::size_t cellPixels =
            static_cast<std::size_t>(settings_.CellWidth) * static_cast<std::size_t>(settings_.CellHeight);
        for (std::size_t column = 0; column < static_cast<std::size_t>(sheet_.Columns); ++column) {
            SheetCell& cell = sheet_.Cells[cellAt_[r * static_cast<std::size_t>(sheet_.Columns) + column]];
            cell.Levels.resize(cellPixels);
            if (masked_) {
                cell.Transparent.resize(cellPixels);
            }
        }
    }
    // Without dithering a transparent pixel's level is 0 at once; a gray is dithered first. The
    // three kinds of sheet each get a loop of their own, with no test of the kind a pixel.
    if (!masked_) {
        TakeInto<false, false>(y, shownAt);
    } else if (choices_.Mode == TDitherMode::None) {
        TakeInto<true, true>(y, shownAt);
    } else {
        TakeInto<true, false>(y, shownAt);
    }
    if (++rowsIn_[r] == settings_.CellHeight) {
        RowOfCellsDone(r);
    }
}

// With cells of 16 x 8, y = 19 is row 3 of the third row of cells, so values go in from offset 48
// of each cell. x runs on across the whole sheet while i starts again in every cell.
template <bool Masked, bool ZeroClear, class ShownAt> void TSheetRows::TakeInto(int y, ShownAt shownAt) {
    const auto cellWidth = static_cast<std::size_t>(settings_.CellWidth);
    const auto cellHeight = static_cast<std::size_t>(settings_.CellHeight);
    const auto row = static_cast<std::size_t>(y);
    // The row's place in each cell of its row of cells.
    const std::size_t within = row % cellHeight * cellWidth;
    const std::size_t* cellAt = cellAt_.data() + row / cellHeight * static_cast<std::size_t>(sheet_.Columns);
    // A local: a store through a byte pointer would have the compiler read the member each pixel.
    const std::uint8_t* valueOf = valueOf_.data();
    std::size_t x = 0;
    for (int column = 0; column < sheet_.Columns; ++column) {
        SheetCell& cell = sheet_.Cells[cellAt[column]];
        std::uint8_t* values = cell.Levels.data() + within;
        std::uint8_t* clear = Masked ? cell.Transparent.data() + within : nullptr;
        for (std::size_t i = 0; i < cellWidth; ++i, ++x) {
            const Shown shown = shownAt(x);
            if constexpr (Masked) {
                clear[i] = shown.Clear ? 1 : 0;
            }
            values[i] = ZeroClear && shown.Clear ? 0 : valueOf[shown.Sum];
        }
    }
}

void TSheetRows::Row(int y, const std::uint8_t* bgr, const std::uint8_t* alpha) {
    anyAlpha_ = anyAlpha_ || alpha != nullptr;
    Take(y, [&](std::size_t x) {
        const std::uint8_t* pixel = bgr + 3 * x;
        // Alpha 127 is transparent and 128 is not. The bytes are matched and summed as they come,
        // so they must already be over white.
        const bool clear = (alpha != nullptr && alpha[x] < OpaqueAlpha) || (colour_ && IsColour(pixel));
        return Shown{unsigned{pixel[0]} + pixel[1] + pixel[2], clear};
    });
}

void TSheetRows::RowRgba(int y, const std::uint8_t* rgba) {
    anyAlpha_ = true;
    const auto width = static_cast<std::size_t>(width_);
    if (colour_) {
        // The colour is matched on the pixel as shown: the row over white, blue first, first.
        std::vector<std::uint8_t> bgr(3 * width);
        std::vector<std::uint8_t> alpha(width);
        for (std::size_t x = 0; x < width; ++x) {
            alpha[x] = rgba[4 * x + 3];
            for (std::size_t c = 0; c < 3; ++c) {
                // The index 2 - c swaps the channel order: c = 0 reads blue from byte 2, c = 2
                // reads red from byte 0.
                bgr[3 * x + c] = OverWhite(rgba[4 * x + 2 - c], alpha[x]);
            }
        }
        Row(y, bgr.data(), alpha.data());
        return;
    }
    Take(y, [&](std::size_t x) {
        const std::uint8_t* pixel = rgba + 4 * x;
        const unsigned alpha = pixel[3];
        // Opaque and clear pixels, most of a sheet, without the blend: OverWhite gives the colour
        // itself and white for them. The sum is the same in either channel order.
        const unsigned sum = alpha == 255 ? unsigned{pixel[0]} + pixel[1] + pixel[2]
                             : alpha == 0 ? 3 * 255
                                          : unsigned{OverWhite(pixel[0], alpha)} +
                                                OverWhite(pixel[1], alpha) + OverWhite(pixel[2], alpha);
        // A pixel of alpha 128 to 254 counts as opaque, with the sum of its blend over white.
        return Shown{sum, alpha < OpaqueAlpha};
    });
}

ConvertedSheet TSheetRows::Finish() {
    // Begin refuses a width below 1, so zero here means that no sheet was begun or that it was
    // already given away.
    if (width_ == 0) {
        Begin(0, 0); // refused: no row came
    }
    // A row that never came is black, and transparent where other rows had coverage.
    const std::vector<std::uint8_t> black(3 * static_cast<std::size_t>(width_), 0);
    const std::vector<std::uint8_t> none(static_cast<std::size_t>(width_), 0);
    for (int y = 0; y < height_; ++y) {
        if (!given_[static_cast<std::size_t>(y)]) {
            // Sending the missing row through Row counts it in, so its row of cells can still be
            // completed, dithered and handed to cellDone_.
            Row(y, black.data(), anyAlpha_ ? none.data() : nullptr);
        }
    }
    // Makes a second Finish throw rather than return the emptied sheet.
    width_ = 0;
    return std::move(sheet_);
}

ConvertedSheet ConvertSheet(const TBitmap& sheet, const SheetTransparency& transparency,
                            const SheetSettings& settings) {
    // A negative side would become a huge size_t, so it is held at 0 here; Begin still gets the
    // side as it is and refuses it.
    const auto width = static_cast<std::size_t>(std::max(sheet.Width(), 0));
    const auto height = static_cast<std::size_t>(std::max(sheet.Height(), 0));
    if (!transparency.Alpha.empty() && transparency.Alpha.size() != width * height) {
        throw std::invalid_argument("the alpha does not cover the sheet");
    }
    TSheetRows rows(settings, transparency.Masked, transparency.Colour);
    rows.Begin(sheet.Width(), sheet.Height());
    for (std::size_t y = 0; y < height; ++y) {
        rows.Row(static_cast<int>(y), sheet.ScanLine(static_cast<int>(y)),
                 transparency.Alpha.empty() || !transparency.Masked ? nullptr
                                                                    : transparency.Alpha.data() + y * width);
    }
    return rows.Finish();
}

Bgr CheckerboardAt(int x, int y) {
    // Pixels (0, 0) and (4, 4) are light and (4, 0) is dark. Counting from the sheet's corner, not
    // the cell's, lets the pattern run on across cell edges.
    return ((x / CheckerSquare + y / CheckerSquare) % 2 == 0) ? CheckerLight : CheckerDark;
}

// Every cell must still hold its Levels, so a sheet whose cells a CellDone has emptied can't be
// drawn.
TBitmap SheetPicture(const ConvertedSheet& sheet) {
    TBitmap picture(sheet.Columns * sheet.CellWidth, sheet.Rows * sheet.CellHeight);
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SetHandleType(TBitmapHandleType::bmDIB);
    const auto shadeOf = [&](std::uint8_t level) {
        // A level beyond the screen's list makes at() throw std::out_of_range.
        return sheet.ScreenShades.empty() ? ShadeOfLevel(level, sheet.ColorCount)
                                          : sheet.ScreenShades.at(level);
    };
    for (const SheetCell& cell : sheet.Cells) {
        const int left = cell.Column * sheet.CellWidth;
        const int top = cell.Row * sheet.CellHeight;
        for (int y = 0; y < sheet.CellHeight; ++y) {
            std::uint8_t* row = picture.ScanLine(top + y);
            for (int x = 0; x < sheet.CellWidth; ++x) {
                const std::size_t i =
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(sheet.CellWidth) +
                    static_cast<std::size_t>(x);
                std::uint8_t* p = row + 3 * (left + x);
                if (!cell.Transparent.empty() && cell.Transparent[i] != 0) {
                    const Bgr c = CheckerboardAt(left + x, top + y);
                    p[0] = c.Blue;
                    p[1] = c.Green;
                    p[2] = c.Red;
                } else {
                    p[0] = p[1] = p[2] = shadeOf(cell.Levels[i]);
                }
            }
        }
    }
    return picture;
}

} // namespace dithora
