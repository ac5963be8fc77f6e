// Floor (b): the least a whole process can do to turn a picture file into the binary export. Linked
// statically (no dynamic loader, no shared libraries); it reads the file with one read, converts each
// pixel by one lookup in a 766-entry level table, packs the layers and writes them with one write and
// one fsync. No temporary file, no checks beyond what keeps it from reading out of bounds.
//
// Usage: floor_convert LEVELS IN.bmp OUT.bin   (uncompressed 24-bit BMP only; brightness 0, contrast 100)

#include "core/quantiser.h"
#include "export/layers.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int MaxWidth = 240;
constexpr int MaxHeight = 128;
// A 240 x 128 picture cut from at most this many bytes of file; larger files fail.
constexpr std::size_t MaxFileBytes = 1 << 20;

std::int32_t Int32At(const std::uint8_t* bytes) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return static_cast<std::int32_t>(value);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const int colorCount = std::atoi(argv[1]);
    static std::uint8_t file[MaxFileBytes];
    const int in = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return 1;
    }
    const ssize_t size = ::read(in, file, sizeof file);
    ::close(in);
    if (size < 54 || Int32At(file + 30) != 0 || (file[28] | file[29] << 8) != 24) {
        return 1;
    }
    const std::int32_t offset = Int32At(file + 10);
    const std::int32_t width = Int32At(file + 18);
    const std::int32_t height = Int32At(file + 22);
    const bool bottomUp = height > 0;
    const std::int32_t rows = bottomUp ? height : -height;
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    if (width <= 0 || rows <= 0 || offset < 0 ||
        static_cast<std::size_t>(offset) + stride * static_cast<std::size_t>(rows) >
            static_cast<std::size_t>(size)) {
        return 1;
    }
    const int keptWidth = width < MaxWidth ? width : MaxWidth;
    const int keptHeight = rows < MaxHeight ? rows : MaxHeight;

    const auto curve = dithora::ContrastCurve(100);
    std::array<std::uint8_t, 766> levelOf{};
    for (int sum = 0; sum < 766; ++sum) {
        const int q = curve[static_cast<std::size_t>(sum / 3 - dithora::MinShiftedGray)] / (256 / colorCount);
        levelOf[static_cast<std::size_t>(sum)] = static_cast<std::uint8_t>(colorCount - 1 - q);
    }
    static std::uint8_t levels[MaxWidth * MaxHeight];
    std::uint8_t* out = levels;
    for (int y = 0; y < keptHeight; ++y) {
        const std::uint8_t* row =
            file + offset + stride * static_cast<std::size_t>(bottomUp ? rows - 1 - y : y);
        for (int x = 0; x < keptWidth; ++x) {
            out[x] = levelOf[std::size_t{row[3 * x]} + row[3 * x + 1] + row[3 * x + 2]];
        }
        out += keptWidth;
    }
    const std::vector<std::uint8_t> layers =
        dithora::PackLayers({levels, static_cast<std::size_t>(keptWidth) * keptHeight}, colorCount);

    const int fd = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return 1;
    }
    const bool written =
        ::write(fd, layers.data(), layers.size()) == static_cast<ssize_t>(layers.size()) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written ? 0 : 1;
}
