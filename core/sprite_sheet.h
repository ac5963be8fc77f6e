#pragma once
// A sprite sheet: one picture cut into cells of one size, read rows first (left to right, top to
// bottom) or columns first. Each cell is converted on its own with the settings of a whole picture, so
// a cell's levels are those it would get exported alone: no dithering error crosses a cell's edge.
// Where a cell is transparent its levels are 0 (white) and its mask says so.

#include "core/dither.h"
#include "core/picture_levels.h"
#include "pictures/bitmap.h"
#include "pictures/picture_rows.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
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

// A sheet SheetProblem refuses, in its words.
class ESheetRefused : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Cuts and converts a sheet as the loader reads it, row by row, straight into its cells: a byte a
// pixel (the level, or to be dithered the gray) and for a masked sheet a second one, never the
// picture. Begin throws
// ESheetRefused for a size SheetProblem refuses; a sheet no row reached (an empty file) is refused
// as 0 x 0 by Finish.
class TSheetRows final : public PictureRowSink {
public:
    // Given a cell's index in the sheet's order once its rows are all in and its levels final. A
    // cell it empties (its levels used up) stays empty in the sheet Finish gives: so a cell's pixels
    // need be held only until their row of cells is read.
    using CellDone = std::function<void(std::size_t n, SheetCell& cell)>;

    TSheetRows(const SheetSettings& settings, bool masked, std::optional<std::uint32_t> colour,
               CellDone cellDone = {});
    void Begin(int width, int height) override;
    bool WantsAlpha() const override { return masked_; }
    void Row(int y, const std::uint8_t* bgr, const std::uint8_t* alpha) override;
    bool TakesRgba() const override { return true; }
    void RowRgba(int y, const std::uint8_t* rgba) override;
    ConvertedSheet Finish();

private:
    // A pixel as the sheet shows it: its channel sum over white, and whether it is transparent (of
    // use only when the sheet is masked).
    struct Shown {
        unsigned Sum;
        bool Clear;
    };
    // Row y into the cells, pixel x of it as shownAt(x) gives it.
    template <class ShownAt> void Take(int y, ShownAt shownAt);
    template <bool Masked, bool ZeroClear, class ShownAt> void TakeInto(int y, ShownAt shownAt);
    // Whether a pixel shown over white is the transparent colour (there is one).
    bool IsColour(const std::uint8_t* bgr) const;
    // The cells of row r of cells, final: dithered if need be, then handed on.
    void RowOfCellsDone(std::size_t r);

    SheetSettings settings_;
    TLevelChoices choices_;
    bool masked_;
    std::optional<std::uint32_t> colour_;
    // By channel sum: the level, or dithered the gray.
    TSumTable valueOf_{};
    int width_ = 0;
    int height_ = 0;
    CellDone cellDone_;
    // The cells, in the sheet's order, each pixel's value (dithered, the gray until its row of
    // cells is in) written into them as its row arrives. A row of cells has its pixels from its
    // first row on.
    ConvertedSheet sheet_;
    std::vector<std::size_t> cellAt_; // the cell at each place, rows of cells first
    std::vector<bool> given_;         // the rows that came
    std::vector<int> rowsIn_;         // of each row of cells
    bool anyAlpha_ = false;
};

// The same on a sheet held whole. Throws ESheetRefused as above, std::invalid_argument when the
// alpha does not cover the sheet.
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
