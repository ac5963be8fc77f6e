// The size goals of ZX0 on the bench photographs at 4 levels (two layers of 3840 bytes), printed
// as a table of the plain layers, RLE and ZX0:
//   without dithering, ZX0 at least 35% smaller than RLE (the mean of the pictures' savings);
//   with Floyd-Steinberg, ZX0 at least 10% smaller than the plain layers (the mean again);
//   and the worst case against the plain layers, over both and over random bytes.
// Exits with status 1 when a goal is missed.
// Usage: zx0_sizes
#include "bench/export/picture_layers.h"
#include "export/rle.h"
#include "export/zx0.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

using namespace dithora;

constexpr std::size_t LayerSize = 240 * 128 / 8;
constexpr double RleGoal = 0.35;
constexpr double PlainGoal = 0.10;

struct Sizes {
    std::size_t Plain, Rle, Zx0;
};

Sizes Measure(const std::vector<std::uint8_t>& layers) {
    return {layers.size(), EncodeLayers(layers, LayerSize).Bytes.size(),
            CompressZx0Layers(layers, LayerSize).Bytes.size()};
}

double Saving(std::size_t smaller, std::size_t larger) {
    return 1.0 - static_cast<double>(smaller) / static_cast<double>(larger);
}

} // namespace

int main() {
    bool met = true;
    long worst = std::numeric_limits<long>::min();
    std::string worstName;
    auto noteWorst = [&](const Sizes& sizes, const std::string& name) {
        const long over = static_cast<long>(sizes.Zx0) - static_cast<long>(sizes.Plain);
        if (over > worst) {
            worst = over;
            worstName = name;
        }
    };
    std::string summary;
    std::printf("| picture | dithering | plain | RLE | ZX0 | ZX0 vs RLE | ZX0 vs plain |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|\n");
    for (const TDitherMode mode : {TDitherMode::None, TDitherMode::FloydSteinberg}) {
        double savingSum = 0.0;
        for (const char* name : bench::CompressionPictures) {
            const Sizes sizes = Measure(bench::PictureLayers(name, 4, mode));
            const double vsRle = Saving(sizes.Zx0, sizes.Rle);
            const double vsPlain = Saving(sizes.Zx0, sizes.Plain);
            savingSum += mode == TDitherMode::None ? vsRle : vsPlain;
            const char* dithering = mode == TDitherMode::None ? "none" : "Floyd-Steinberg";
            std::printf("| %s | %s | %zu | %zu | %zu | %.1f%% | %.1f%% |\n", name, dithering, sizes.Plain,
                        sizes.Rle, sizes.Zx0, 100.0 * vsRle, 100.0 * vsPlain);
            noteWorst(sizes, std::string(name) + ", " + dithering);
        }
        const double mean = savingSum / static_cast<double>(std::size(bench::CompressionPictures));
        const bool plainMode = mode == TDitherMode::None;
        const double goal = plainMode ? RleGoal : PlainGoal;
        const bool ok = mean >= goal;
        met = met && ok;
        char line[160];
        std::snprintf(line, sizeof line, "%s: ZX0 %.1f%% smaller than %s on average (goal %.0f%%): %s\n",
                      plainMode ? "Without dithering" : "Floyd-Steinberg", 100.0 * mean,
                      plainMode ? "RLE" : "the plain layers", 100.0 * goal, ok ? "met" : "MISSED");
        summary += line;
    }
    std::printf("\n%s", summary.c_str());
    std::mt19937 random(4);
    std::vector<std::uint8_t> noise(2 * LayerSize);
    std::generate(noise.begin(), noise.end(), [&] { return static_cast<std::uint8_t>(random()); });
    const Sizes noiseSizes = Measure(noise);
    std::printf("Random bytes, two layers: plain %zu, RLE %zu, ZX0 %zu\n", noiseSizes.Plain, noiseSizes.Rle,
                noiseSizes.Zx0);
    noteWorst(noiseSizes, "random bytes");
    std::printf("Worst case against the plain layers: %+ld bytes (%s)\n", worst, worstName.c_str());
    return met ? 0 : 1;
}
