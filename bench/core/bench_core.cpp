// ConvertImage over the largest picture the program admits, 240 x 128, and its ratio to floor (a),
// the table-lookup kernel, timed alternately in the same run.
#include "bench/core/floor_kernel.h"
#include "bench/support/alternated.h"
#include "bench/support/noise_picture.h"
#include "core/conversion_state.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using dithora::TBitmap;
using dithora::TConversionState;
namespace bench = dithora::bench;

constexpr int Brightness = 17;
// Rounds of the alternation each time a workload runs this many times in a row.
constexpr int CallsPerTurn = 20;

// A conversion of the 240 x 128 picture, result bitmaps sized as the windows size them.
bool Prepare(TConversionState& conversion, int colorCount) {
    conversion.ColorCount = colorCount;
    TBitmap picture = bench::NoisePicture(240, 128);
    if (conversion.AdmitPicture(picture)) {
        return false;
    }
    conversion.ResizeResultBitmaps();
    return true;
}

void BM_ConvertImage(benchmark::State& state) {
    TConversionState conversion;
    conversion.ColorCount = static_cast<int>(state.range(1));
    TBitmap picture = bench::NoisePicture(240, 128);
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

// A conversion step on a 240 x 128 picture against floor (a), whose levels must be the step's, or it
// isn't the same work.
void StepToFloor(benchmark::State& state, const std::string& name, void (TConversionState::*step)(int, int)) {
    const int colorCount = static_cast<int>(state.range(0));
    const int contrast = 100;
    TConversionState conversion;
    if (!Prepare(conversion, colorCount)) {
        state.SkipWithError("picture refused");
        return;
    }
    const bench::TLevelTable table = bench::LevelTable(colorCount, Brightness, contrast);
    std::vector<std::uint8_t> floorLevels(conversion.LevelData.size());
    (conversion.*step)(Brightness, contrast);
    bench::FloorKernel(conversion.Source, table, floorLevels);
    if (floorLevels != conversion.LevelData) {
        state.SkipWithError("the floor kernel's levels differ from the conversion's");
        return;
    }
    bench::RunAlternated(state,
                         {{name,
                           [&] {
                               (conversion.*step)(Brightness, contrast);
                               benchmark::DoNotOptimize(conversion.LevelData.data());
                               benchmark::ClobberMemory();
                           }},
                          bench::FloorWorkload(conversion.Source, table, floorLevels)},
                         CallsPerTurn);
}
// The desktop conversion (levels, destination and preview images) against floor (a).
void BM_DesktopConversionToFloor(benchmark::State& state) {
    StepToFloor(state, "desktop", &TConversionState::ConvertImage);
}
// The levels alone, what the command line and the export need, against floor (a).
void BM_LevelsToFloor(benchmark::State& state) {
    StepToFloor(state, "levels", &TConversionState::ConvertLevels);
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
