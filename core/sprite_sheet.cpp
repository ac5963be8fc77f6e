#include "core/sprite_sheet.h"

#include "core/conversion_state.h"
#include "core/shade.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace dithora {

namespace {

// Squares of this many pixels a side.
constexpr int CheckerSquare = 4;
constexpr Bgr CheckerLight{255, 200, 200};
constexpr Bgr CheckerDark{230, 150, 150};

// The left x top part of the sheet, width x height pixels, as a picture of its own.
TBitmap PartOf(const TBitmap& sheet, std::size_t left, std::size_t top, int width, int height) {
    TBitmap part(width, height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(part.ScanLine(y), sheet.ScanLine(static_cast<int>(top) + y) + 3 * left,
                    3 * static_cast<std::size_t>(width));
    }
    return part;
}

// The levels of the picture alone, by the conversion every picture takes.
const std::vector<std::uint8_t>& Converted(TConversionState& state, TBitmap picture,
                                           const SheetSettings& settings) {
    if (const auto refused = state.AdmitPicture(picture)) {
        throw std::runtime_error(refused->Text);
    }
    state.ConvertLevels(settings.Brightness, settings.Contrast);
    return state.LevelData;
}

// Marks the cell's transparent pixels and makes their levels 0 (white in every layer).
void MaskCell(SheetCell& cell, const TBitmap& sheet, const SheetTransparency& transparency,
              std::size_t cellWidth, std::size_t cellHeight) {
    const auto sheetWidth = static_cast<std::size_t>(sheet.Width());
    const std::size_t left = static_cast<std::size_t>(cell.Column) * cellWidth;
    const std::size_t top = static_cast<std::size_t>(cell.Row) * cellHeight;
    cell.Transparent.assign(cellWidth * cellHeight, 0);
    const std::uint32_t colour = transparency.Colour.value_or(0);
    const std::uint8_t blue = colour & 0xFF;
    const std::uint8_t green = colour >> 8 & 0xFF;
    const std::uint8_t red = colour >> 16 & 0xFF;
    for (std::size_t y = 0; y < cellHeight; ++y) {
        const std::uint8_t* alpha =
            transparency.Alpha.empty() ? nullptr : transparency.Alpha.data() + (top + y) * sheetWidth + left;
        const std::uint8_t* pixel = sheet.ScanLine(static_cast<int>(top + y)) + 3 * left;
        for (std::size_t x = 0; x < cellWidth; ++x, pixel += 3) {
            const bool clear =
                (alpha != nullptr && alpha[x] < OpaqueAlpha) ||
                (transparency.Colour && pixel[0] == blue && pixel[1] == green && pixel[2] == red);
            if (clear) {
                cell.Transparent[y * cellWidth + x] = 1;
                cell.Levels[y * cellWidth + x] = 0;
            }
        }
    }
}

} // namespace

std::optional<std::string> SheetProblem(int sheetWidth, int sheetHeight, int cellWidth, int cellHeight) {
    const std::string cell = SizeText(cellWidth, cellHeight);
    if (cellWidth < 1 || cellHeight < 1 || cellWidth > MaxSpriteWidth || cellHeight > MaxSpriteHeight) {
        return "a sprite of " + cell + " is not within 1 x 1 to " + SizeText(MaxSpriteWidth, MaxSpriteHeight);
    }
    const std::string sheet = SizeText(sheetWidth, sheetHeight);
    if (sheetWidth > MaxSheetSide || sheetHeight > MaxSheetSide) {
        return "the sheet is " + sheet + ", larger than " + SizeText(MaxSheetSide, MaxSheetSide);
    }
    if (sheetWidth < 1 || sheetHeight < 1 || sheetWidth % cellWidth != 0 || sheetHeight % cellHeight != 0) {
        return "the sheet is " + sheet + ", not a whole number of " + cell + " sprites";
    }
    return std::nullopt;
}

ConvertedSheet ConvertSheet(const TBitmap& sheet, const SheetTransparency& transparency,
                            const SheetSettings& settings) {
    if (const auto problem =
            SheetProblem(sheet.Width(), sheet.Height(), settings.CellWidth, settings.CellHeight)) {
        throw std::invalid_argument(*problem);
    }
    const auto sheetWidth = static_cast<std::size_t>(sheet.Width());
    if (!transparency.Alpha.empty() &&
        transparency.Alpha.size() != sheetWidth * static_cast<std::size_t>(sheet.Height())) {
        throw std::invalid_argument("the alpha does not cover the sheet");
    }
    ConvertedSheet out;
    out.CellWidth = settings.CellWidth;
    out.CellHeight = settings.CellHeight;
    out.Columns = sheet.Width() / settings.CellWidth;
    out.Rows = sheet.Height() / settings.CellHeight;
    out.ColorCount = settings.ColorCount;
    out.ScreenShades = settings.ScreenShades;
    out.Masked = transparency.Masked;
    const int count = out.Columns * out.Rows;
    const auto cellWidth = static_cast<std::size_t>(settings.CellWidth);
    const auto cellHeight = static_cast<std::size_t>(settings.CellHeight);
    out.Cells.resize(static_cast<std::size_t>(count));
    // Each cell's place, and where the cell at each place is in the sheet's order.
    std::vector<std::size_t> cellAt(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) {
        SheetCell& cell = out.Cells[static_cast<std::size_t>(n)];
        cell.Column = settings.Order == SpriteOrder::Rows ? n % out.Columns : n / out.Rows;
        cell.Row = settings.Order == SpriteOrder::Rows ? n / out.Columns : n % out.Rows;
        cellAt[static_cast<std::size_t>(cell.Row * out.Columns + cell.Column)] = static_cast<std::size_t>(n);
    }

    // One conversion state for every picture converted: each admitted replaces the last, exactly as
    // a picture of its size would be converted.
    TConversionState state;
    state.ColorCount = settings.ColorCount;
    state.DitherMode = settings.DitherMode;
    state.Inverted = settings.Inverted;
    state.ScreenShades = settings.ScreenShades;
    // Without dithering a pixel's level is a function of its own gray alone, so the cells are
    // converted many at a time, in blocks of whole cells up to a screen's size: the levels each cell
    // would get alone, with one conversion a block instead of one a cell (bench/README.md). Dithered,
    // a block is one cell.
    const bool byBlocks = settings.DitherMode == TDitherMode::None;
    const int blockColumns = byBlocks ? std::max(1, MaxImageWidth / settings.CellWidth) : 1;
    const int blockRows = byBlocks ? std::max(1, MaxImageHeight / settings.CellHeight) : 1;
    for (int row = 0; row < out.Rows; row += blockRows) {
        for (int column = 0; column < out.Columns; column += blockColumns) {
            const int columns = std::min(blockColumns, out.Columns - column);
            const int rows = std::min(blockRows, out.Rows - row);
            const auto blockWidth = static_cast<std::size_t>(columns) * cellWidth;
            const std::vector<std::uint8_t>& block =
                Converted(state,
                          PartOf(sheet, static_cast<std::size_t>(column) * cellWidth,
                                 static_cast<std::size_t>(row) * cellHeight, static_cast<int>(blockWidth),
                                 rows * settings.CellHeight),
                          settings);
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    SheetCell& cell =
                        out.Cells[cellAt[static_cast<std::size_t>((row + r) * out.Columns + column + c)]];
                    cell.Levels.resize(cellWidth * cellHeight);
                    for (std::size_t y = 0; y < cellHeight; ++y) {
                        std::copy_n(
                            block.begin() + static_cast<std::ptrdiff_t>(
                                                (static_cast<std::size_t>(r) * cellHeight + y) * blockWidth +
                                                static_cast<std::size_t>(c) * cellWidth),
                            cellWidth, cell.Levels.begin() + static_cast<std::ptrdiff_t>(y * cellWidth));
                    }
                }
            }
        }
    }
    if (transparency.Masked) {
        for (SheetCell& cell : out.Cells) {
            MaskCell(cell, sheet, transparency, cellWidth, cellHeight);
        }
    }
    return out;
}

Bgr CheckerboardAt(int x, int y) {
    return ((x / CheckerSquare + y / CheckerSquare) % 2 == 0) ? CheckerLight : CheckerDark;
}

TBitmap SheetPicture(const ConvertedSheet& sheet) {
    TBitmap picture(sheet.Columns * sheet.CellWidth, sheet.Rows * sheet.CellHeight);
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SetHandleType(TBitmapHandleType::bmDIB);
    const auto shadeOf = [&](std::uint8_t level) {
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
