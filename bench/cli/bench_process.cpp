// One 240 x 128 picture through a whole dithora-convert process, binary export out, against floor (b)
// (floor_convert: static, one read, one lookup a pixel, one write, one fsync), run alternately.
// Counters: the median wall time of each, their ratio, and each one's peak memory.

#include "bench/cli/spawn.h"
#include "bench/support/alternated.h"
#include "bench/support/textured_picture.h"
#include "pictures/bitmap_writer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace bench = dithora::bench;

// The process id in the name keeps benchmarks running at the same time out of each other's files.
// The caller removes the folder.
fs::path ScratchFolder() {
    const fs::path folder =
        fs::temp_directory_path() / ("dithora-bench-process-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
}

// A file that can't be opened reads as an empty string, so two missing outputs would compare
// equal; check the exit statuses first.
std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_ProcessToFloor(benchmark::State& state) {
    const std::string levels = std::to_string(state.range(0));
    const fs::path folder = ScratchFolder();
    const std::string input = (folder / "in.bmp").string();
    const std::string ours = (folder / "ours.bin").string();
    const std::string floor = (folder / "floor.bin").string();
    dithora::SaveBmpToFile(bench::TexturedPicture(240, 128), input);
    // RunProcess starts the first argument without searching PATH, so both macros must expand to
    // paths of the programs.
    const std::vector<std::string> oursCommand{DITHORA_CONVERT, "-q", "-l", levels, "-f",
                                               "bin",           "-o", ours, input};
    const std::vector<std::string> floorCommand{DITHORA_FLOOR_CONVERT, levels, input, floor};

    // An untimed run of each, which also leaves both outputs in place, so that every timed run
    // replaces a file. The early return has to remove the folder itself.
    if (bench::RunProcess(oursCommand) != 0 || bench::RunProcess(floorCommand) != 0 ||
        Contents(ours) != Contents(floor)) {
        state.SkipWithError("dithora-convert and the floor don't write the same bytes");
        fs::remove_all(folder);
        return;
    }
    // The timed runs drop their exit statuses; the same commands have just succeeded above.
    bench::RunAlternated(state,
                         {{"dithora_convert", [&] { bench::RunProcess(oursCommand); }},
                          {"floor", [&] { bench::RunProcess(floorCommand); }}},
                         1);
    // Peaks are taken after the timing, so the extra GNU time process adds nothing to it. One
    // scratch file serves both because PeakKiB reads it before returning; a peak of 0 means the
    // measurement failed.
    const std::string scratch = (folder / "peak.txt").string();
    const long oursPeak = bench::PeakKiB(oursCommand, scratch);
    const long floorPeak = bench::PeakKiB(floorCommand, scratch);
    state.counters["dithora_convert_peak_KiB"] = static_cast<double>(oursPeak);
    state.counters["floor_peak_KiB"] = static_cast<double>(floorPeak);
    fs::remove_all(folder);
}
BENCHMARK(BM_ProcessToFloor)
    ->ArgName("levels")
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
