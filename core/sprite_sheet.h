#pragma once
// A sprite sheet: one picture cut into cells of one size, read rows first (left to right, top to
// bottom) or columns first. Each cell is converted on its own with the settings of a whole picture, so
// a cell's levels are those it would get exported alone: no dithering error crosses a cell's edge.
// Where a cell is transparent its levels are 0 (white) and its mask says so.

#include "core/dither.h"
#include "pictures/bitmap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dithora {

// A cell is at most one screen; a sheet at most MaxSheetSide on each side.
inline constexpr int MaxSpriteWidth = 240;
inline constexpr int MaxSpriteHeight = 128;
inline constexpr int MaxSheetSide = 4096;

enum class SpriteOrder { Rows, Columns };

// Alpha below this is transparent.
inline constexpr std::uint8_t OpaqueAlpha = 128;

struct SheetSettings {
    int CellWidth = 0;
    int CellHeight = 0;
    SpriteOrder Order = SpriteOrder::Rows;
    int ColorCount = 4;
    TDitherMode DitherMode = TDitherMode::None;
    bool Inverted = false;
    int Brightness = 0;
    int Contrast = 100;
    // The gray each level shows on the screen, by level, white first (IsScreenShades), ColorCount of
    // them; empty for the evenly spaced shades.
    std::vector<std::uint8_t> ScreenShades{};
};

struct SheetCell {
    int Column = 0; // the cell's place on the sheet, in cells
    int Row = 0;
    // CellWidth x CellHeight level indices, rows top first.
    std::vector<std::uint8_t> Levels;
    // A byte a pixel, 1 where transparent; empty when the sheet has no mask.
    std::vector<std::uint8_t> Transparent;
};

struct ConvertedSheet {
    int CellWidth = 0;
    int CellHeight = 0;
    int Columns = 0;
    int Rows = 0;
    int ColorCount = 4;
    std::vector<std::uint8_t> ScreenShades; // as in SheetSettings
    bool Masked = false;
    std::vector<SheetCell> Cells; // in the sheet's order
};

// Why a sheet of this size can't be cut into cells of that size, in the words the user reads; nothing
// when it can.
std::optional<std::string> SheetProblem(int sheetWidth, int sheetHeight, int cellWidth, int cellHeight);

// What makes a pixel of a sheet transparent when it is masked: alpha below OpaqueAlpha (Alpha holds a
// byte a pixel, or is empty for an opaque picture) and, with a colour given (0xRRGGBB), that colour.
struct SheetTransparency {
    bool Masked = false;
    std::span<const std::uint8_t> Alpha;
    std::optional<std::uint32_t> Colour;
};

// Cuts and converts. Throws std::invalid_argument when SheetProblem finds one, or the alpha does not
// cover the sheet.
ConvertedSheet ConvertSheet(const TBitmap& sheet, const SheetTransparency& transparency,
                            const SheetSettings& settings);

// The converted sheet in the destination view's shades, each cell in its place, its transparent pixels
// shown as a checkerboard of two colours that no gray takes.
TBitmap SheetPicture(const ConvertedSheet& sheet);

// The checkerboard's colour at a pixel of the sheet, blue, green, red.
struct Bgr {
    std::uint8_t Blue, Green, Red;
};
Bgr CheckerboardAt(int x, int y);

} // namespace dithora
