// What pays for the sprite sheet's quick paths, each timed alternately against the plain way it
// replaces, on a 512 x 512 sheet of 16 x 16 sprites (discs on a clear ground, as sprites are):
//   sheet: ConvertSheet converting every undithered cell in one pass over the sheet, against each
//          cell admitted and converted on its own (the same levels, checked first);
//   rows: an RGBA PNG of the sheet read row by row into TSheetRows, shown over white as each row
//          arrives, against loading it whole with its alpha and cutting that (the same cells,
//          checked first);
//   over white: CompositeOverWhite copying opaque pixels and whitening clear ones, against the blend
//          of every pixel (the same bytes, checked first).

#include "bench/support/alternated.h"
#include "bench/support/textured_picture.h"
#include "core/conversion_state.h"
#include "core/sprite_sheet.h"
#include "pictures/over_white.h"
#include "pictures/picture_decoders.h"
#include "pictures/picture_loader.h"
#include "pictures/picture_rows.h"

#include <png.h>

#include <benchmark/benchmark.h>

#include <cstring>

namespace dithora {
namespace {

// Cells are counted as Side / Cell throughout, so Side must stay a multiple of Cell: 512 / 16
// gives 32 cells a side, 1024 in all.
constexpr int Side = 512;
constexpr int Cell = 16;
constexpr int CallsPerTurn = 3;

// Opaque inside each cell's disc, clear outside.
std::vector<std::uint8_t> DiscAlpha() {
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(Side) * Side);
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            // The offsets run from -8 to 7 around pixel (8, 8). With the bound of 48, an offset of
            // (6, 3) gives 45 and is opaque, while (7, 0) gives 49 and is clear, so a disc is 13
            // pixels wide and never touches its cell's edge. Alpha takes only the values 0 and
            // 255.
            const int cx = x % Cell - Cell / 2;
            const int cy = y % Cell - Cell / 2;
            alpha[static_cast<std::size_t>(y) * Side + static_cast<std::size_t>(x)] =
                cx * cx + cy * cy < 48 ? 255 : 0;
        }
    }
    return alpha;
}

// Each cell converted alone: the plain way.
std::vector<std::vector<std::uint8_t>> CellByCell(const TBitmap& sheet, const SheetSettings& settings) {
    std::vector<std::vector<std::uint8_t>> levels;
    // One state serves every cell, so the level count is set once and its dither mode stays at the
    // default.
    TConversionState state;
    state.ColorCount = settings.ColorCount;
    for (int row = 0; row < Side / Cell; ++row) {
        for (int column = 0; column < Side / Cell; ++column) {
            TBitmap cell(Cell, Cell);
            for (int y = 0; y < Cell; ++y) {
                // Cuts one row of the cell out of the sheet at three bytes a pixel: for row 2,
                // column 3, y 5 it copies 48 bytes from byte 144 of sheet row 37.
                std::memcpy(cell.ScanLine(y), sheet.ScanLine(row * Cell + y) + 3 * column * Cell, 3 * Cell);
            }
            // The cell has to be admitted before ConvertLevels, which works on the picture the
            // state holds.
            state.AdmitPicture(cell);
            state.ConvertLevels(settings.Brightness, settings.Contrast);
            // Stores a copy, because the next cell's conversion reuses the state's LevelData.
            levels.push_back(state.LevelData);
        }
    }
    return levels;
}

void BM_SheetBlocksAgainstCells(benchmark::State& state) {
    const TBitmap sheet = bench::TexturedPicture(Side, Side);
    // SpriteOrder::Rows has to match the row-by-row walk of CellByCell, since the check pairs
    // cells by index: n = 33 is row 1, column 1 in both.
    const SheetSettings settings{Cell, Cell, SpriteOrder::Rows, 4, TDitherMode::None};
    const ConvertedSheet converted = ConvertSheet(sheet, {}, settings);
    const std::vector<std::vector<std::uint8_t>> alone = CellByCell(sheet, settings);
    for (std::size_t n = 0; n < alone.size(); ++n) {
        if (converted.Cells[n].Levels != alone[n]) {
            // SkipWithError only marks the run as failed and does not leave the function, so the
            // return is what keeps differing results from being timed.
            state.SkipWithError("the sheet's levels differ from the cells'");
            return;
        }
    }
    bench::RunAlternated(state,
                         {{"sheet",
                           [&] {
                               // Both workloads build and free their whole result in each call, so
                               // allocation counts in both times.
                               const ConvertedSheet out = ConvertSheet(sheet, {}, settings);
                               benchmark::DoNotOptimize(out.Cells.data());
                           }},
                          {"cells",
                           [&] {
                               const auto out = CellByCell(sheet, settings);
                               benchmark::DoNotOptimize(out.data());
                           }}},
                         CallsPerTurn);
}
// Manual time, because the framework's own clock would cover both workloads of the alternation
// together.
BENCHMARK(BM_SheetBlocksAgainstCells)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The sheet with its discs' alpha as an RGBA PNG in memory.
std::vector<std::uint8_t> SheetPng() {
    const TBitmap picture = bench::TexturedPicture(Side, Side);
    const std::vector<std::uint8_t> alpha = DiscAlpha();
    std::vector<std::uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands the file over in pieces, in order; the callback finds the vector through the
    // I/O pointer and appends each piece.
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, Side, Side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> row(4 * Side);
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            // The bitmap holds blue, green, red, while the PNG wants red, green, blue, alpha:
            // bytes 10, 20, 30 of an opaque pixel become 30, 20, 10, 255.
            const std::uint8_t* bgr = picture.ScanLine(y) + 3 * x;
            const std::size_t i = 4 * static_cast<std::size_t>(x);
            row[i] = bgr[2];
            row[i + 1] = bgr[1];
            row[i + 2] = bgr[0];
            row[i + 3] = alpha[static_cast<std::size_t>(y) * Side + static_cast<std::size_t>(x)];
        }
        png_write_row(png, row.data());
    }
    // Writes the closing chunk through the callback, so it must come before the writer is
    // destroyed and the bytes are returned.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

void BM_SheetRowsAgainstWhole(benchmark::State& state) {
    // Encoded once ahead of the timing, so that both ways are measured on reading and converting
    // alone.
    const std::vector<std::uint8_t> file = SheetPng();
    const SheetSettings settings{Cell, Cell, SpriteOrder::Rows, 4, TDitherMode::None};
    constexpr int Keep = MaxSheetSide + 1;
    const auto byRows = [&] {
        // A new collector for every call: the reader feeds it the rows, then Finish hands over the
        // cells. Its settings, true and std::nullopt have to agree with what whole passes to
        // ConvertSheet, or the two results would not be comparable.
        TSheetRows rows(settings, true, std::nullopt);
        ReadPictureRowsFromBytes(file, Keep, Keep, rows);
        return rows.Finish();
    };
    const auto whole = [&] {
        std::vector<std::uint8_t> alpha;
        // The load fills alpha as well as returning the picture, so it must finish before
        // ConvertSheet is given both.
        const TBitmap sheet = LoadPictureFromBytes(file, Keep, Keep, &alpha);
        return ConvertSheet(sheet, {true, alpha, std::nullopt}, settings);
    };
    const ConvertedSheet a = byRows();
    const ConvertedSheet b = whole();
    for (std::size_t n = 0; n < b.Cells.size(); ++n) {
        // The sizes are compared first, so a shorter a.Cells is never indexed past its end.
        // Transparent is compared too, as equal levels alone would not show that the alpha was
        // read alike.
        if (a.Cells.size() != b.Cells.size() || a.Cells[n].Levels != b.Cells[n].Levels ||
            a.Cells[n].Transparent != b.Cells[n].Transparent) {
            state.SkipWithError("the cells read by rows differ from those of the whole sheet");
            return;
        }
    }
    bench::RunAlternated(state,
                         {{"rows",
                           [&] {
                               const ConvertedSheet out = byRows();
                               benchmark::DoNotOptimize(out.Cells.data());
                           }},
                          {"whole",
                           [&] {
                               const ConvertedSheet out = whole();
                               benchmark::DoNotOptimize(out.Cells.data());
                           }}},
                         CallsPerTurn);
}
BENCHMARK(BM_SheetRowsAgainstWhole)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_OverWhiteAgainstBlend(benchmark::State& state) {
    const TBitmap picture = bench::TexturedPicture(Side, Side);
    const std::vector<std::uint8_t> alpha = DiscAlpha();
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(Side) * Side * 4);
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * Side + static_cast<std::size_t>(x);
            // Keeps the bitmap's channel order, unlike the PNG, and puts alpha in the fourth byte.
            std::memcpy(&bgra[4 * i], picture.ScanLine(y) + 3 * x, 3);
            bgra[4 * i + 3] = alpha[i];
        }
    }
    std::vector<std::uint8_t> quick(static_cast<std::size_t>(Side) * Side * 3);
    std::vector<std::uint8_t> blended(quick.size());
    const auto blendAll = [&] {
        for (std::size_t i = 0; i < blended.size() / 3; ++i) {
            for (std::size_t c = 0; c < 3; ++c) {
                // Every colour byte is blended with its own pixel's alpha: for pixel 10, channel
                // 2, bytes 42 and 43 of bgra give byte 32 of blended.
                blended[3 * i + c] = OverWhite(bgra[4 * i + c], bgra[4 * i + 3]);
            }
        }
    };
    // The last argument counts pixels, not bytes: 262144 here, for 786432 bytes written.
    CompositeOverWhite(bgra.data(), quick.data(), Side * Side);
    blendAll();
    if (quick != blended) {
        state.SkipWithError("the quick path's bytes differ from the blend's");
        return;
    }
    bench::RunAlternated(state,
                         {{"over white",
                           [&] {
                               CompositeOverWhite(bgra.data(), quick.data(), Side * Side);
                               benchmark::DoNotOptimize(quick.data());
                               // The output buffer outlives the call and is refilled with the same
                               // bytes each time; the clobber makes the compiler treat those
                               // writes as seen, so it cannot drop them. The blend does the same
                               // to keep the comparison even.
                               benchmark::ClobberMemory();
                           }},
                          {"blend",
                           [&] {
                               blendAll();
                               benchmark::DoNotOptimize(blended.data());
                               benchmark::ClobberMemory();
                           }}},
                         CallsPerTurn);
}
BENCHMARK(BM_OverWhiteAgainstBlend)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace dithora

BENCHMARK_MAIN();
