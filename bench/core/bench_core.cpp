// ConvertImage over the largest picture the program admits, 240 x 128, and its ratio to floor (a),
// the table-lookup kernel, timed alternately in the same run.
#include "bench/core/floor_kernel.h"
#include "bench/support/alternated.h"
#include "core/conversion_state.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using dithora::TBitmap;
using dithora::TConversionState;
namespace bench = dithora::bench;

constexpr int Brightness = 17;
// Rounds of the alternation each time a workload runs this many times in a row.
constexpr int CallsPerTurn = 20;

// Pseudo-random pixels, so every channel sum and every level turns up.
TBitmap VariedPicture(int width, int height) {
    TBitmap bitmap(width, height);
    std::uint32_t seed = 2024;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int i = 0; i < 3 * width; ++i) {
            seed = seed * 1664525u + 1013904223u;
            row[i] = static_cast<std::uint8_t>(seed >> 24);
        }
    }
    return bitmap;
}

// A conversion of the 240 x 128 picture, result bitmaps sized as the windows size them.
bool Prepare(TConversionState& conversion, int colorCount) {
    conversion.ColorCount = colorCount;
    TBitmap picture = VariedPicture(240, 128);
    if (conversion.AdmitPicture(picture)) {
        return false;
    }
    conversion.ResizeResultBitmaps();
    return true;
}

void BM_ConvertImage(benchmark::State& state) {
    TConversionState conversion;
    conversion.ColorCount = static_cast<int>(state.range(1));
    TBitmap picture = VariedPicture(240, 128);
    if (conversion.AdmitPicture(picture)) {
        state.SkipWithError("picture refused");
        return;
    }
    conversion.ResizeResultBitmaps();
    const int contrast = static_cast<int>(state.range(0));
    for (auto _ : state) {
        conversion.ConvertImage(Brightness, contrast);
        benchmark::DoNotOptimize(conversion.LevelData.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 240 * 128);
}

BENCHMARK(BM_ConvertImage)->ArgNames({"contrast", "levels"})->ArgsProduct({{80, 100, 157, 200}, {4}});
BENCHMARK(BM_ConvertImage)->ArgNames({"contrast", "levels"})->ArgsProduct({{100}, {2, 8}});

// The desktop conversion (levels, destination and preview images) against floor (a).
void BM_DesktopConversionToFloor(benchmark::State& state) {
    const int colorCount = static_cast<int>(state.range(0));
    const int contrast = 100;
    TConversionState conversion;
    if (!Prepare(conversion, colorCount)) {
        state.SkipWithError("picture refused");
        return;
    }
    const bench::TLevelTable table = bench::LevelTable(colorCount, Brightness, contrast);
    std::vector<std::uint8_t> floorLevels(conversion.LevelData.size());
    // The floor's output is the conversion's LevelData, or it isn't the same work.
    conversion.ConvertImage(Brightness, contrast);
    bench::FloorKernel(conversion.Source, table, floorLevels);
    if (floorLevels != conversion.LevelData) {
        state.SkipWithError("the floor kernel's levels differ from ConvertImage's");
        return;
    }
    bench::RunAlternated(state,
                         {{"desktop",
                           [&] {
                               conversion.ConvertImage(Brightness, contrast);
                               benchmark::DoNotOptimize(conversion.LevelData.data());
                               benchmark::ClobberMemory();
                           }},
                          {"floor",
                           [&] {
                               bench::FloorKernel(conversion.Source, table, floorLevels);
                               benchmark::DoNotOptimize(floorLevels.data());
                               benchmark::ClobberMemory();
                           }}},
                         CallsPerTurn);
}
// The levels alone, what the command line and the export need, against floor (a).
void BM_LevelsToFloor(benchmark::State& state) {
    const int colorCount = static_cast<int>(state.range(0));
    const int contrast = 100;
    TConversionState conversion;
    if (!Prepare(conversion, colorCount)) {
        state.SkipWithError("picture refused");
        return;
    }
    const bench::TLevelTable table = bench::LevelTable(colorCount, Brightness, contrast);
    std::vector<std::uint8_t> floorLevels(conversion.LevelData.size());
    conversion.ConvertLevels(Brightness, contrast);
    bench::FloorKernel(conversion.Source, table, floorLevels);
    if (floorLevels != conversion.LevelData) {
        state.SkipWithError("the floor kernel's levels differ from ConvertLevels'");
        return;
    }
    bench::RunAlternated(state,
                         {{"levels",
                           [&] {
                               conversion.ConvertLevels(Brightness, contrast);
                               benchmark::DoNotOptimize(conversion.LevelData.data());
                               benchmark::ClobberMemory();
                           }},
                          {"floor",
                           [&] {
                               bench::FloorKernel(conversion.Source, table, floorLevels);
                               benchmark::DoNotOptimize(floorLevels.data());
                               benchmark::ClobberMemory();
                           }}},
                         CallsPerTurn);
}
BENCHMARK(BM_LevelsToFloor)
    ->ArgName("levels")
    ->Arg(4)
    ->Arg(2)
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_DesktopConversionToFloor)
    ->ArgName("levels")
    ->Arg(4)
    ->Arg(2)
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
