#pragma once
// Ratios between workloads timed alternately in one run. Absolute times on a shared machine drift by a
// factor of two over minutes; two workloads timed round after round, in turn, see the same drift, so
// the median of the per-round ratios holds still where the times themselves do not.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dithora::bench {

// One timed workload: its name in the printed counters, and one repetition of it.
struct Workload {
    std::string Name;
    std::function<void()> Run;
};

inline double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 != 0) {
        return *middle;
    }
    return (*middle + *std::max_element(values.begin(), middle)) / 2.0;
}

// Seconds one call of run takes, averaged over repetitions calls.
inline double SecondsPerCall(const std::function<void()>& run, int repetitions) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repetitions; ++i) {
        run();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / repetitions;
}

// Each benchmark iteration is one round: every workload runs `repetitions` times in turn (the order
// rotating from round to round, so none always runs first on a cold cache or last on a hot one).
// Counters: each workload's median microseconds per call, and for every workload after the first the
// median over the rounds of workloads[0] / that workload, named "<first>/<other>". The benchmark's own
// time is the first workload's. The benchmark should use UseManualTime(). Returns each round's seconds
// per call, by workload, for ratios of other forms.
inline std::vector<std::vector<double>>
RunAlternated(benchmark::State& state, const std::vector<Workload>& workloads, int repetitions) {
    std::vector<std::vector<double>> seconds(workloads.size());
    std::vector<std::vector<double>> ratios(workloads.size());
    std::size_t round = 0;
    for (auto _ : state) {
        std::vector<double> thisRound(workloads.size());
        for (std::size_t k = 0; k < workloads.size(); ++k) {
            const std::size_t w = (k + round) % workloads.size();
            thisRound[w] = SecondsPerCall(workloads[w].Run, repetitions);
        }
        for (std::size_t w = 0; w < workloads.size(); ++w) {
            seconds[w].push_back(thisRound[w]);
            if (w > 0 && thisRound[w] > 0.0) {
                ratios[w].push_back(thisRound[0] / thisRound[w]);
            }
        }
        state.SetIterationTime(thisRound[0]);
        ++round;
    }
    for (std::size_t w = 0; w < workloads.size(); ++w) {
        state.counters[workloads[w].Name + "_us"] = Median(seconds[w]) * 1e6;
        if (w > 0) {
            state.counters[workloads[0].Name + "/" + workloads[w].Name] = Median(ratios[w]);
        }
    }
    return seconds;
}

} // namespace dithora::bench
