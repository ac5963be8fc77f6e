// A batch of 1000 pictures (240 x 128, binary export out) converted in one process, the way a batch
// runs, against the same batch one picture at a time (no threads, each picture committed on its own:
// its file flushed as it is written, its folder synced after its rename), run alternately. Both write
// into a folder holding the last run's outputs, so both replace files. Counters: the median wall time
// a picture of each, and the ratio batch / one_at_a_time.

#include "bench/support/alternated.h"
#include "bench/support/textured_picture.h"
#include "cli/driver.h"
#include "cli/options.h"
#include "pictures/bitmap_writer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace bench = dithora::bench;
namespace cli = dithora::cli;

std::map<std::string, std::string> FolderContents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        contents[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in),
                                                      std::istreambuf_iterator<char>()};
    }
    return contents;
}

// The converter run in this process on the batch's command line, writing into output; its status.
int RunBatch(const std::vector<std::string>& inputs, const fs::path& output,
             const cli::BatchSettings& batch) {
    std::vector<std::string> args{"-q", "-l", "4", "-f", "bin", "-o", output.string()};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const cli::ParseResult parsed = cli::ParseArguments(args);
    cli::StringOutput out;
    cli::StringOutput err;
    cli::DriverStreams streams{out, err, false};
    return cli::RunConverter(std::get<cli::Options>(parsed), streams, batch);
}

void BM_BatchAgainstOneAtATime(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const fs::path folder = fs::temp_directory_path() / ("dithora-bench-batch-" + std::to_string(::getpid()));
    fs::create_directories(folder / "in");
    fs::create_directories(folder / "batch");
    fs::create_directories(folder / "one");
    // Files of one picture each, as a batch of a game's sprites would be.
    const std::string first = (folder / "in" / "p0000.bmp").string();
    dithora::SaveBmpToFile(bench::TexturedPicture(240, 128), first);
    std::vector<std::string> inputs{first};
    for (int i = 1; i < count; ++i) {
        const std::string name = std::to_string(10000 + i).substr(1);
        inputs.push_back((folder / "in" / ("p" + name + ".bmp")).string());
        fs::copy_file(first, inputs.back());
    }

    if (RunBatch(inputs, folder / "batch", {}) != 0 ||
        RunBatch(inputs, folder / "one", cli::OneAtATime) != 0 ||
        FolderContents(folder / "batch") != FolderContents(folder / "one")) {
        state.SkipWithError("the batch and the one-at-a-time run don't write the same files");
        fs::remove_all(folder);
        return;
    }
    const auto seconds =
        bench::RunAlternated(state,
                             {{"batch", [&] { RunBatch(inputs, folder / "batch", {}); }},
                              {"one_at_a_time", [&] { RunBatch(inputs, folder / "one", cli::OneAtATime); }}},
                             1);
    state.counters["batch_ms_per_picture"] = bench::Median(seconds[0]) * 1e3 / count;
    state.counters["one_at_a_time_ms_per_picture"] = bench::Median(seconds[1]) * 1e3 / count;
    fs::remove_all(folder);
}
BENCHMARK(BM_BatchAgainstOneAtATime)
    ->ArgName("pictures")
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

} // namespace

BENCHMARK_MAIN();
