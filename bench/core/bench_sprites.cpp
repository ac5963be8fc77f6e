// What pays for the sprite sheet's two quick paths, each timed alternately against the plain way it
// replaces, on a 512 x 512 sheet of 16 x 16 sprites (discs on a clear ground, as sprites are):
//   blocks: ConvertSheet converting undithered cells a screenful of them at a time, against each
//           cell admitted and converted on its own (the same levels, checked first);
//   over white: CompositeOverWhite copying opaque pixels and whitening clear ones, against the blend
//           of every pixel (the same bytes, checked first).

#include "bench/support/alternated.h"
#include "bench/support/textured_picture.h"
#include "core/conversion_state.h"
#include "core/sprite_sheet.h"
#include "pictures/over_white.h"
#include "pictures/picture_decoders.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace dithora {
namespace {

constexpr int Side = 512;
constexpr int Cell = 16;
constexpr int CallsPerTurn = 3;

// Opaque inside each cell's disc, clear outside.
std::vector<std::uint8_t> DiscAlpha() {
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(Side) * Side);
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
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
    TConversionState state;
    state.ColorCount = settings.ColorCount;
    for (int row = 0; row < Side / Cell; ++row) {
        for (int column = 0; column < Side / Cell; ++column) {
            TBitmap cell(Cell, Cell);
            for (int y = 0; y < Cell; ++y) {
                std::memcpy(cell.ScanLine(y), sheet.ScanLine(row * Cell + y) + 3 * column * Cell, 3 * Cell);
            }
            state.AdmitPicture(cell);
            state.ConvertLevels(settings.Brightness, settings.Contrast);
            levels.push_back(state.LevelData);
        }
    }
    return levels;
}

void BM_SheetBlocksAgainstCells(benchmark::State& state) {
    const TBitmap sheet = bench::TexturedPicture(Side, Side);
    const SheetSettings settings{Cell, Cell, SpriteOrder::Rows, 4, TDitherMode::None};
    const ConvertedSheet converted = ConvertSheet(sheet, {}, settings);
    const std::vector<std::vector<std::uint8_t>> alone = CellByCell(sheet, settings);
    for (std::size_t n = 0; n < alone.size(); ++n) {
        if (converted.Cells[n].Levels != alone[n]) {
            state.SkipWithError("the blocks' levels differ from the cells'");
            return;
        }
    }
    bench::RunAlternated(state,
                         {{"blocks",
                           [&] {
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
BENCHMARK(BM_SheetBlocksAgainstCells)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_OverWhiteAgainstBlend(benchmark::State& state) {
    const TBitmap picture = bench::TexturedPicture(Side, Side);
    const std::vector<std::uint8_t> alpha = DiscAlpha();
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(Side) * Side * 4);
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * Side + static_cast<std::size_t>(x);
            std::memcpy(&bgra[4 * i], picture.ScanLine(y) + 3 * x, 3);
            bgra[4 * i + 3] = alpha[i];
        }
    }
    std::vector<std::uint8_t> quick(static_cast<std::size_t>(Side) * Side * 3);
    std::vector<std::uint8_t> blended(quick.size());
    const auto blendAll = [&] {
        for (std::size_t i = 0; i < blended.size() / 3; ++i) {
            for (std::size_t c = 0; c < 3; ++c) {
                blended[3 * i + c] = OverWhite(bgra[4 * i + c], bgra[4 * i + 3]);
            }
        }
    };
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
