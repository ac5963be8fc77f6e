// The picture loader on files of any size: a 10000 x 10000 24-bit BMP (300 MB of pixels), PNG and
// baseline JPEG, each against a 240 x 128 one of its format, both cut to the 240 x 128 part the
// program keeps (BMPs bottom-up and top-down). The loader reads the headers and then only the kept
// rows, so the two should take about the same time and memory. Each run reports the process's peak
// resident memory (VmHWM, reset before the run).
//
// The large BMPs are sparse: only the headers and the kept rows are written, the rest is a hole that
// reads as zeros, so making them costs no disk space.

#include "bench/support/alternated.h"
#include "pictures/bitmap.h"
#include "pictures/picture_loader.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

void Put(std::vector<char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
}

// The path of a fixture in folder: "w", the width, the ending.
std::string FixturePath(const fs::path& folder, int width, const char* ending) {
    std::string name("w");
    name += std::to_string(width);
    name += ending;
    return (folder / name).string();
}

// A 24-bit BMP of width x height whose top 128 rows hold a pattern; the other rows are left unwritten.
std::string WriteBmp(const fs::path& folder, int width, int height, bool topDown) {
    const std::string path = FixturePath(folder, width, topDown ? "-top-down.bmp" : "-bottom-up.bmp");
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

// The byte of channel c at (x, y) in the PNG and JPEG pictures: smooth, so the JPEG stays small.
std::uint8_t PatternByte(int x, int y, int c) {
    return static_cast<std::uint8_t>(c == 0 ? x / 8 : c == 1 ? y / 8 : (x + y) / 16);
}

// A non-interlaced 8-bit RGB PNG of width x height, compressed fast.
std::string WritePng(const fs::path& folder, int width, int height) {
    const std::string path = FixturePath(folder, width, ".png");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (file == nullptr || png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        std::abort();
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                row[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(c)] = PatternByte(x, y, c);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return path;
}

// A baseline (sequential) RGB JPEG of width x height.
std::string WriteJpeg(const fs::path& folder, int width, int height) {
    const std::string path = FixturePath(folder, width, ".jpg");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                row[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(c)] = PatternByte(x, y, c);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return path;
}

// The large pictures' width and height.
constexpr int LargeSide = 10000;

// The scratch folder and its files, made once for all runs and removed at exit.
struct Files {
    fs::path Folder;
    std::string Small[2];
    std::string Large[2];
    std::string SmallPng, LargePng, SmallJpeg, LargeJpeg;
    Files() {
        std::string pattern = (fs::temp_directory_path() / "dithora-bench-bmp-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        Folder = pattern;
        for (const int topDown : {0, 1}) {
            Small[topDown] = WriteBmp(Folder, 240, 128, topDown != 0);
            Large[topDown] = WriteBmp(Folder, LargeSide, LargeSide, topDown != 0);
        }
        SmallPng = WritePng(Folder, 240, 128);
        LargePng = WritePng(Folder, LargeSide, LargeSide);
        SmallJpeg = WriteJpeg(Folder, 240, 128);
        LargeJpeg = WriteJpeg(Folder, LargeSide, LargeSide);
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

// One load of the picture at path, kept at 240 x 128, as the program loads it.
void LoadKept(const std::string& path) {
    const dithora::TBitmap picture = dithora::LoadPicture(path, 240, 128);
    benchmark::DoNotOptimize(picture.Bits().data());
}

void Load(benchmark::State& state, bool large) {
    const Files& files = TheFiles();
    const bool topDown = state.range(0) != 0;
    const std::string& path = large ? files.Large[topDown] : files.Small[topDown];
    ResetPeakMemory();
    for (auto _ : state) {
        LoadKept(path);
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

// Each format's 10000 x 10000 picture against its 240 x 128 one, timed alternately in one run: the
// counter "large/small" is the goal's ratio; the peak memory is the whole run's.
void LargeToSmall(benchmark::State& state, const std::string& large, const std::string& small) {
    ResetPeakMemory();
    dithora::bench::RunAlternated(
        state, {{"large", [&] { LoadKept(large); }}, {"small", [&] { LoadKept(small); }}}, 4);
    state.counters["peak_rss_MiB"] = PeakMemoryMiB();
}
void BmpLargeToSmall(benchmark::State& state) {
    LargeToSmall(state, TheFiles().Large[0], TheFiles().Small[0]);
}
void PngLargeToSmall(benchmark::State& state) {
    LargeToSmall(state, TheFiles().LargePng, TheFiles().SmallPng);
}
void JpegLargeToSmall(benchmark::State& state) {
    LargeToSmall(state, TheFiles().LargeJpeg, TheFiles().SmallJpeg);
}

// How the kept rows of the 10000 x 10000 bottom-up BMP could be fetched, each way against loading the
// 240 x 128 BMP (the large-input goal's denominator), timed alternately in one run. The loader seeks
// and reads each row through stdio (the standard library); pread and a mapping of the file are POSIX.
// Only the rows' bytes are fetched, nothing decoded, so each ratio is a floor for a loader reading
// that way. Counters "<way>/small": the median of the rounds' ratios (above 1 is slower); the
// "small/<way>" ones RunAlternated adds are the other way round.
constexpr int KeptRows = 128;
constexpr std::size_t KeptRowBytes = 240 * 3;
constexpr std::uint64_t LargeStride = LargeSide * 3; // already a multiple of 4

// Where row y (0 the top) of the large bottom-up BMP starts in its file.
std::uint64_t KeptRowOffset(int y) {
    return 54 + LargeStride * static_cast<std::uint64_t>(LargeSide - 1 - y);
}

int OpenForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::abort();
    }
    return fd;
}

void BmpRowFetchToSmall(benchmark::State& state) {
    const Files& files = TheFiles();
    const std::string& large = files.Large[0];
    std::vector<std::uint8_t> rows(KeptRows * KeptRowBytes);
    const auto rowAt = [&](int y) { return rows.data() + static_cast<std::size_t>(y) * KeptRowBytes; };
    const auto fetched = [&] {
        benchmark::DoNotOptimize(rows.data());
        benchmark::ClobberMemory();
    };
    const std::vector<dithora::bench::Workload> workloads{
        {"small", [&] { LoadKept(files.Small[0]); }},
        {"stdio",
         [&] {
             std::FILE* file = std::fopen(large.c_str(), "rb");
             if (file == nullptr) {
                 std::abort();
             }
             for (int y = 0; y < KeptRows; ++y) {
                 if (std::fseek(file, static_cast<long>(KeptRowOffset(y)), SEEK_SET) != 0 ||
                     std::fread(rowAt(y), 1, KeptRowBytes, file) != KeptRowBytes) {
                     std::abort();
                 }
             }
             std::fclose(file);
             fetched();
         }},
        {"pread",
         [&] {
             const int fd = OpenForReading(large);
             for (int y = 0; y < KeptRows; ++y) {
                 if (::pread(fd, rowAt(y), KeptRowBytes, static_cast<off_t>(KeptRowOffset(y))) !=
                     static_cast<ssize_t>(KeptRowBytes)) {
                     std::abort();
                 }
             }
             ::close(fd);
             fetched();
         }},
        {"mmap", [&] {
             const int fd = OpenForReading(large);
             // The mapping starts at the page holding the lowest kept row (the bottom one).
             const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
             const std::uint64_t first = KeptRowOffset(KeptRows - 1) / page * page;
             const auto length = static_cast<std::size_t>(KeptRowOffset(0) + KeptRowBytes - first);
             void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(first));
             if (mapped == MAP_FAILED) {
                 std::abort();
             }
             const auto* bytes = static_cast<const std::uint8_t*>(mapped);
             for (int y = 0; y < KeptRows; ++y) {
                 std::memcpy(rowAt(y), bytes + (KeptRowOffset(y) - first), KeptRowBytes);
             }
             ::munmap(mapped, length);
             ::close(fd);
             fetched();
         }}};
    const auto seconds = dithora::bench::RunAlternated(state, workloads, 4);
    for (std::size_t w = 1; w < workloads.size(); ++w) {
        std::vector<double> ratios;
        for (std::size_t round = 0; round < seconds[0].size(); ++round) {
            if (seconds[0][round] > 0.0) {
                ratios.push_back(seconds[w][round] / seconds[0][round]);
            }
        }
        state.counters[workloads[w].Name + "/small"] = dithora::bench::Median(ratios);
    }
}
BENCHMARK(BmpLargeToSmall)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(PngLargeToSmall)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(JpegLargeToSmall)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BmpRowFetchToSmall)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
