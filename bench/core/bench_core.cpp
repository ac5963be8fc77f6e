// ConvertImage over the largest picture the program admits, 240 x 128.
#include "core/conversion_state.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using dithora::TBitmap;
using dithora::TConversionState;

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

void BM_ConvertImage(benchmark::State& state) {
    TBitmap source, destination, preview;
    TConversionState conversion;
    conversion.SourceBitmap = &source;
    conversion.DestinationBitmap = &destination;
    conversion.PreviewBitmap = &preview;
    conversion.ColorCount = static_cast<int>(state.range(1));
    TBitmap picture = VariedPicture(240, 128);
    if (conversion.AdmitPicture(picture)) {
        state.SkipWithError("picture refused");
        return;
    }
    conversion.ResizeResultBitmaps();
    const int contrast = static_cast<int>(state.range(0));
    for (auto _ : state) {
        conversion.ConvertImage(17, contrast);
        benchmark::DoNotOptimize(conversion.LevelData.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 240 * 128);
}

BENCHMARK(BM_ConvertImage)->ArgNames({"contrast", "levels"})->ArgsProduct({{80, 100, 157, 200}, {4}});
BENCHMARK(BM_ConvertImage)->ArgNames({"contrast", "levels"})->ArgsProduct({{100}, {2, 8}});

} // namespace

BENCHMARK_MAIN();
