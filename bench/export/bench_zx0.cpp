// ZX0 compression of a whole 240 x 128 export at 8 levels (three layers of 3840 bytes, each its own
// stream), against RLE of the same layers, timed alternately in one run. Goal: the ZX0 export
// under 20 ms, so that the desktop program's export feels immediate. Pictures: the bench
// photographs without dithering and with Floyd-Steinberg, and an all-white picture (one long run,
// where every earlier position matches).
// Usage: bench_zx0 [Google Benchmark flags]
#include "bench/export/picture_layers.h"
#include "bench/support/alternated.h"
#include "export/rle.h"
#include "export/zx0.h"

#include <benchmark/benchmark.h>

namespace {

using namespace dithora;

constexpr double GoalMilliseconds = 20.0;
constexpr std::size_t LayerSize = 240 * 128 / 8;

std::vector<std::uint8_t> Layers(int which, TDitherMode mode) {
    if (which == static_cast<int>(std::size(bench::CompressionPictures))) {
        return std::vector<std::uint8_t>(3 * LayerSize, 0x00);
    }
    return bench::PictureLayers(bench::CompressionPictures[which], 8, mode);
}

// Arguments: the picture (its index in CompressionPictures, one past for all white), dithered (0 none, 1
// Floyd-Steinberg).
void BM_Zx0Export(benchmark::State& state) {
    const auto which = static_cast<std::size_t>(state.range(0));
    const TDitherMode mode = state.range(1) != 0 ? TDitherMode::FloydSteinberg : TDitherMode::None;
    const std::vector<std::uint8_t> layers = Layers(static_cast<int>(which), mode);
    std::size_t zx0Bytes = 0;
    std::size_t rleBytes = 0;
    const auto seconds = bench::RunAlternated(state,
                                              {{"zx0",
                                                [&] {
                                                    const Zx0Stream stream =
                                                        CompressZx0Layers(layers, LayerSize);
                                                    zx0Bytes = stream.Bytes.size();
                                                    benchmark::DoNotOptimize(stream.Bytes.data());
                                                }},
                                               {"rle",
                                                [&] {
                                                    const RleStream stream = EncodeLayers(layers, LayerSize);
                                                    rleBytes = stream.Bytes.size();
                                                    benchmark::DoNotOptimize(stream.Bytes.data());
                                                }}},
                                              1);
    const double milliseconds = bench::Median(seconds[0]) * 1000.0;
    state.counters["zx0_bytes"] = static_cast<double>(zx0Bytes);
    state.counters["rle_bytes"] = static_cast<double>(rleBytes);
    state.SetLabel(std::string(which < std::size(bench::CompressionPictures)
                                   ? bench::CompressionPictures[which]
                                   : "white") +
                   (milliseconds < GoalMilliseconds ? ": goal met" : ": GOAL MISSED"));
}
BENCHMARK(BM_Zx0Export)
    ->ArgNames({"picture", "fs"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
