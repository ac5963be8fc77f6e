// Start to main window shown: the desktop program (DITHORA_EXIT_AFTER_SHOW, from resources/ beside
// its start-up picture) against a Qt 6 Widgets hello-world started the same way, run alternately.
// The platform is offscreen unless QT_QPA_PLATFORM says otherwise.

#include "bench/cli/spawn.h"
#include "bench/support/alternated.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace bench = dithora::bench;

void BM_StartupToHelloWorld(benchmark::State& state) {
    std::filesystem::current_path(DITHORA_RESOURCES_DIR);
    const std::vector<std::string> program{DITHORA_PROGRAM};
    const std::vector<std::string> hello{DITHORA_HELLO_WIDGETS};
    if (bench::RunProcess(program) != 0 || bench::RunProcess(hello) != 0) {
        state.SkipWithError("a program did not start");
        return;
    }
    bench::RunAlternated(state,
                         {{"dithora", [&] { bench::RunProcess(program); }},
                          {"hello_world", [&] { bench::RunProcess(hello); }}},
                         1);
}
BENCHMARK(BM_StartupToHelloWorld)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("DITHORA_EXIT_AFTER_SHOW", "1", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
