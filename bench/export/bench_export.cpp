// The whole in-memory export of a 240 x 128, 8-level picture (three layers of 3840 bytes) to each
// target, plain and RLE: packing, encoding, text and the figures, everything but the file system.
#include "export/export_command.h"
#include "export/layers.h"
#include "export/rle.h"
#include "export/sprite_export.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace dithora;

// Flat areas, gradients and noise, like a converted logo: long runs and literals both occur.
std::vector<std::uint8_t> SampleLevels() {
    std::vector<std::uint8_t> levels(240 * 128);
    std::mt19937 random(240128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 240; ++x) {
            std::uint8_t level = 0;
            if (y >= 32 && y < 80) {
                level = static_cast<std::uint8_t>(x * 8 / 240);
            } else if (y >= 80) {
                level = static_cast<std::uint8_t>(random() % 8);
            }
            levels[static_cast<std::size_t>(y * 240 + x)] = level;
        }
    }
    return levels;
}

void BM_BuildExport(benchmark::State& state) {
    const std::vector<std::uint8_t> levels = SampleLevels();
    const ExportPicture picture{240, 128, 8, state.range(1) != 0, levels};
    ExportChoices choices;
    choices.ExportTarget = static_cast<dithora::TExportTarget>(state.range(0));
    choices.AsmDialect = DialectZ80;
    choices.BytesPerLine = 240 / 8;
    std::size_t bytes = 0;
    for (auto _ : state) {
        ExportProduct product = BuildExport(picture, choices);
        bytes = product.Data.size();
        benchmark::DoNotOptimize(product.Data.data());
    }
    state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildExport)
    ->ArgNames({"target", "rle"})
    ->ArgsProduct({{TargetTextFile, TargetClipboard, TargetBinaryFile}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_PackLayers(benchmark::State& state) {
    const std::vector<std::uint8_t> levels = SampleLevels();
    for (auto _ : state) {
        std::vector<std::uint8_t> layers = PackLayers(levels, 8);
        benchmark::DoNotOptimize(layers.data());
    }
}
BENCHMARK(BM_PackLayers)->Unit(benchmark::kMicrosecond);

void BM_EncodeLayers(benchmark::State& state) {
    const std::vector<std::uint8_t> layers = PackLayers(SampleLevels(), 8);
    for (auto _ : state) {
        RleStream stream = EncodeLayers(layers, 3840);
        benchmark::DoNotOptimize(stream.Bytes.data());
    }
}
BENCHMARK(BM_EncodeLayers)->Unit(benchmark::kMicrosecond);

// A converted 512 x 512 sheet of 16 x 16 cells, 4 levels, masked: a disc on a clear ground a cell, a
// quarter of the cells repeats of 13 others.
ConvertedSheet SampleSheet() {
    ConvertedSheet sheet;
    sheet.CellWidth = 16;
    sheet.CellHeight = 16;
    sheet.Columns = 32;
    sheet.Rows = 32;
    sheet.Masked = true;
    for (int n = 0; n < 32 * 32; ++n) {
        const int look = n % 4 == 0 ? n % 13 : n;
        SheetCell cell{n % 32, n / 32, std::vector<std::uint8_t>(256), std::vector<std::uint8_t>(256)};
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const auto i = static_cast<std::size_t>(y * 16 + x);
                cell.Levels[i] = static_cast<std::uint8_t>((x * 13 + y * 7 + look * 29) / 64 % 4);
                cell.Transparent[i] = (x - 8) * (x - 8) + (y - 8) * (y - 8) < 48 ? 0 : 1;
            }
        }
        sheet.Cells.push_back(std::move(cell));
    }
    return sheet;
}

// The sprite export of that sheet, deduplicated, from its converted cells to the text: packing,
// grouping and writing; c: 0 assembler text, 1 C source; lsb: the leftmost pixel in bit 0.
void BM_SpriteSheetExport(benchmark::State& state) {
    const ConvertedSheet sheet = SampleSheet();
    SpriteTextChoices choices;
    choices.Grouping = SpriteGrouping::Dedup;
    std::size_t bytes = 0;
    for (auto _ : state) {
        SpriteSheetData data;
        data.Layout.Planes = DefaultPlanes(4, true);
        data.Layout.Order = state.range(1) == 0 ? BitOrder::MsbFirst : BitOrder::LsbFirst;
        AppendSheet(data, sheet);
        const std::string text =
            state.range(0) == 0 ? BuildSpriteAsm(data, choices) : BuildSpriteC(data, choices);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SpriteSheetExport)
    ->ArgNames({"c", "lsb"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
