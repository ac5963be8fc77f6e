// ConvertImage in each dithering mode over a 240 x 128 picture, against the plain conversion (mode
// none) of the same picture, timed alternately in the same run; dbs in its own time. And ConvertLevels
// (the levels alone, what the command line and the export need) in each mode but dbs against floor
// (a), the table-lookup kernel. What a user feels is the slider move to repainted views, which
// bench_ui measures against its goal; these ratios say where a conversion's time goes.
//
// Two pictures: a photograph (bench/pictures/wizard.png), where
// the search settles as it does on the pictures people convert, and pseudo-random noise, where every
// pixel's level is in doubt and the search has the most to do.
// Usage: bench_dither [Google Benchmark flags]
#include "bench/core/floor_kernel.h"
#include "bench/support/alternated.h"
#include "bench/support/noise_picture.h"
#include "core/conversion_state.h"
#include "core/dither.h"
#include "pictures/picture_loader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using dithora::TBitmap;
using dithora::TConversionState;
using dithora::TDitherMode;
namespace bench = dithora::bench;

constexpr int Brightness = 17;
constexpr int Contrast = 100;
// Calls of each workload in a row, each turn of the alternation; the search takes milliseconds, so
// one call is a turn.
constexpr int CallsPerTurn = 20;
constexpr int SearchCallsPerTurn = 1;

TBitmap Picture(int which) {
    return which == 0 ? dithora::LoadPicture(DITHORA_BENCH_PICTURES "/wizard.png")
                      : bench::NoisePicture(240, 128);
}

bool Prepare(TConversionState& conversion, int which, int colorCount, TDitherMode mode) {
    conversion.ColorCount = colorCount;
    conversion.DitherMode = mode;
    TBitmap picture = Picture(which);
    if (picture.Width() != 240 || picture.Height() != 128 || conversion.AdmitPicture(picture)) {
        return false;
    }
    conversion.ResizeResultBitmaps();
    return true;
}

// Arguments: the mode (its index in AllDitherModes), the level count, the picture (0 photo, 1 noise).
void BM_DitheredToPlainConversion(benchmark::State& state) {
    const TDitherMode mode = dithora::AllDitherModes[static_cast<std::size_t>(state.range(0))];
    const int colorCount = static_cast<int>(state.range(1));
    const int which = static_cast<int>(state.range(2));
    TConversionState dithered;
    TConversionState plain;
    if (!Prepare(dithered, which, colorCount, mode) ||
        !Prepare(plain, which, colorCount, TDitherMode::None)) {
        state.SkipWithError("picture missing or refused");
        return;
    }
    const bool search = mode == TDitherMode::Dbs;
    const auto seconds = bench::RunAlternated(state,
                                              {{"dithered",
                                                [&] {
                                                    dithered.ConvertImage(Brightness, Contrast);
                                                    benchmark::DoNotOptimize(dithered.LevelData.data());
                                                    benchmark::ClobberMemory();
                                                }},
                                               {"plain",
                                                [&] {
                                                    plain.ConvertImage(Brightness, Contrast);
                                                    benchmark::DoNotOptimize(plain.LevelData.data());
                                                    benchmark::ClobberMemory();
                                                }}},
                                              search ? SearchCallsPerTurn : CallsPerTurn);
    std::string label = std::string(dithora::DitherModeName(mode)) + (which == 0 ? ", photo" : ", noise");
    char text[64];
    if (search) {
        std::snprintf(text, sizeof text, ": %.1f ms", bench::Median(seconds[0]) * 1e3);
    } else {
        std::snprintf(text, sizeof text, ": %.2fx plain", state.counters["dithered/plain"].value);
    }
    label += text;
    state.SetLabel(label);
}
BENCHMARK(BM_DitheredToPlainConversion)
    ->ArgNames({"mode", "levels", "picture"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {2, 4, 8}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Arguments: the mode (its index in AllDitherModes, dbs left out), the level count, the picture.
void BM_DitheredLevelsToFloor(benchmark::State& state) {
    const TDitherMode mode = dithora::AllDitherModes[static_cast<std::size_t>(state.range(0))];
    const int colorCount = static_cast<int>(state.range(1));
    const int which = static_cast<int>(state.range(2));
    TConversionState conversion;
    if (!Prepare(conversion, which, colorCount, mode)) {
        state.SkipWithError("picture missing or refused");
        return;
    }
    const bench::TLevelTable table = bench::LevelTable(colorCount, Brightness, Contrast);
    std::vector<std::uint8_t> floorLevels(conversion.LevelData.size());
    bench::RunAlternated(state,
                         {{"levels",
                           [&] {
                               conversion.ConvertLevels(Brightness, Contrast);
                               benchmark::DoNotOptimize(conversion.LevelData.data());
                               benchmark::ClobberMemory();
                           }},
                          bench::FloorWorkload(conversion.Source, table, floorLevels)},
                         CallsPerTurn);
    const double ratio = state.counters["levels/floor"].value;
    char text[96];
    std::snprintf(text, sizeof text, "%s, %s: %.2fx floor (a)", std::string(dithora::DitherModeName(mode)).c_str(),
                  which == 0 ? "photo" : "noise", ratio);
    state.SetLabel(text);
}
BENCHMARK(BM_DitheredLevelsToFloor)
    ->ArgNames({"mode", "levels", "picture"})
    ->ArgsProduct({{1, 2, 3}, {2, 4, 8}, {0}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
