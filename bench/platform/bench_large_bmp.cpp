// The BMP loader on a file of any size: a 10000 x 10000 24-bit picture (300 MB of pixels) against a
// 240 x 128 one, both cut to the 240 x 128 part the program keeps, bottom-up and top-down. The loader
// reads the headers and then only the kept rows, so the two should take about the same time and
// memory. Each run reports the process's peak resident memory (VmHWM, reset before the run).
//
// The large files are sparse: only the headers and the kept rows are written, the rest is a hole
// that reads as zeros, so making them costs no disk space.

#include "platform/bitmap.h"
#include "platform/picture_loader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

void Put(std::vector<char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
}

// A 24-bit BMP of width x height whose top 128 rows hold a pattern; the other rows are left unwritten.
std::string WriteBmp(const fs::path& folder, int width, int height, bool topDown) {
    const std::string path =
        (folder / ("w" + std::to_string(width) + (topDown ? "-top-down" : "-bottom-up") + ".bmp")).string();
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
    const std::uint64_t size = 54 + stride * static_cast<std::uint64_t>(height);
    std::vector<char> header{'B', 'M'};
    Put(header, static_cast<std::uint32_t>(size), 4);
    Put(header, 0, 4);
    Put(header, 54, 4);
    Put(header, 40, 4);
    Put(header, static_cast<std::uint32_t>(width), 4);
    Put(header, static_cast<std::uint32_t>(topDown ? -height : height), 4);
    Put(header, 1, 2);
    Put(header, 24, 2);
    for (int i = 0; i < 6; ++i) {
        Put(header, 0, 4);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    std::vector<char> row(static_cast<std::size_t>(stride));
    for (int y = 0; y < std::min(height, 128); ++y) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            row[i] = static_cast<char>(i * 7 + static_cast<std::size_t>(y));
        }
        const std::uint64_t fileRow =
            topDown ? static_cast<std::uint64_t>(y) : static_cast<std::uint64_t>(height - 1 - y);
        out.seekp(static_cast<std::streamoff>(54 + fileRow * stride));
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    out.close();
    fs::resize_file(path, size); // the hole reaches the declared end
    return path;
}

// The scratch folder and its files, made once for all runs and removed at exit.
struct Files {
    fs::path Folder;
    std::string Small[2];
    std::string Large[2];
    Files() {
        std::string pattern = (fs::temp_directory_path() / "dithora-bench-bmp-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        Folder = pattern;
        for (const int topDown : {0, 1}) {
            Small[topDown] = WriteBmp(Folder, 240, 128, topDown != 0);
            Large[topDown] = WriteBmp(Folder, 10000, 10000, topDown != 0);
        }
    }
    ~Files() {
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

// Resets the process's peak resident size to its current size (Linux, since 4.0).
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib / 1024;
        }
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

void Load(benchmark::State& state, bool large) {
    const Files& files = TheFiles();
    const bool topDown = state.range(0) != 0;
    const std::string& path = large ? files.Large[topDown] : files.Small[topDown];
    ResetPeakMemory();
    for (auto _ : state) {
        const dithora::TBitmap picture = dithora::LoadPicture(path, 240, 128);
        benchmark::DoNotOptimize(picture.Bits().data());
    }
    state.counters["peak_rss_MiB"] = PeakMemoryMiB();
    state.SetLabel(topDown ? "top-down" : "bottom-up");
}

void Bmp24At240x128(benchmark::State& state) {
    Load(state, false);
}
void Bmp24At10000x10000(benchmark::State& state) {
    Load(state, true);
}
BENCHMARK(Bmp24At240x128)->Arg(0)->Arg(1);
BENCHMARK(Bmp24At10000x10000)->Arg(0)->Arg(1);

} // namespace
