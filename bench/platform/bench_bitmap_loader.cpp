// Decoding speed of the BMP loader: a 240 x 128 picture (the largest the program admits) written by
// our own writer, and corpus files in the encodings users send most (8-bit palette, RLE8, 16-bit).

#include "pictures/bitmap.h"
#include "pictures/bitmap_writer.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using dithora::TBitmap;

void LoadBytes(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    TBitmap bitmap;
    for (auto _ : state) {
        bitmap.LoadFromBytes(bytes);
        benchmark::DoNotOptimize(bitmap.Bits().data());
    }
    state.SetItemsProcessed(state.iterations() * bitmap.Width() * bitmap.Height());
}

void Rgb24At240x128(benchmark::State& state) {
    TBitmap picture(240, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 240 * 3; ++x) {
            picture.ScanLine(y)[x] = static_cast<std::uint8_t>(x ^ y);
        }
    }
    LoadBytes(state, dithora::EncodeBmp(picture));
}
BENCHMARK(Rgb24At240x128);

void CorpusFile(benchmark::State& state, const char* name) {
    std::ifstream in(std::string(DITHORA_BMPSUITE_DIR) + "/g/" + name, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    if (bytes.empty()) {
        state.SkipWithError("corpus file missing");
        return;
    }
    LoadBytes(state, bytes);
}
BENCHMARK_CAPTURE(CorpusFile, pal8, "pal8.bmp");
BENCHMARK_CAPTURE(CorpusFile, pal8rle, "pal8rle.bmp");
BENCHMARK_CAPTURE(CorpusFile, rgb16_565, "rgb16-565.bmp");
BENCHMARK_CAPTURE(CorpusFile, rgb32bf, "rgb32bf.bmp");

} // namespace

BENCHMARK_MAIN();
