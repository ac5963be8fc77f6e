/*
 * Turns a description of a BMP into the bytes of a file and gives tests a folder to keep such
 * files in. A test fills in a BmpSpec, MakeBmp lays out the file header, info header, masks,
 * palette and pixels in that order, and TempDir writes bytes to disk and returns the path to load.
 * The file size and image size are worked out from the parts; the other fields go in as given, and
 * nothing checks that they agree, so contradictory files can be built too.
 */
#pragma once
// Builds small BMP files byte by byte, so each test shows exactly which header field it sets.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace dithora::test {

using Bytes = std::vector<std::uint8_t>;

// Lowest byte first, as BMP stores its numbers: Put(out, 2835, 4) appends 0x13, 0x0B, 0, 0. Ask
// for at most 4 bytes, since shifting a 32-bit value by 32 is undefined.
inline void Put(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

struct BmpSpec {
    std::int32_t Width = 1;
    std::int32_t Height = 1;
    std::uint16_t BitCount = 24;
    std::uint32_t Compression = 0;
    std::uint32_t HeaderSize = 40;
    std::uint16_t Planes = 1;
    std::uint32_t ColorsUsed = 0;
    Bytes Palette;             // as stored: 4 bytes an entry (3 for the 12-byte header)
    Bytes Masks;               // stored after a 40-byte header, or inside a longer one
    Bytes Pixels;              // the pixel data as stored
    std::int64_t OffBits = -1; // -1: right after the palette
};

inline Bytes MakeBmp(const BmpSpec& s) {
    Bytes info;
    Put(info, s.HeaderSize, 4);
    if (s.HeaderSize == 12) {
        // Only the low 16 bits of each side fit this header; Compression, ColorsUsed and Masks are
        // left out of it.
        Put(info, static_cast<std::uint32_t>(s.Width), 2);
        Put(info, static_cast<std::uint32_t>(s.Height), 2);
        Put(info, s.Planes, 2);
        Put(info, s.BitCount, 2);
    } else {
        Put(info, static_cast<std::uint32_t>(s.Width), 4);
        Put(info, static_cast<std::uint32_t>(s.Height), 4);
        Put(info, s.Planes, 2);
        Put(info, s.BitCount, 2);
        Put(info, s.Compression, 4);
        Put(info, static_cast<std::uint32_t>(s.Pixels.size()), 4);
        Put(info, 2835, 4);
        Put(info, 2835, 4);
        Put(info, s.ColorsUsed, 4);
        Put(info, 0, 4);
        if (s.HeaderSize > 40) {
            info.insert(info.end(), s.Masks.begin(), s.Masks.end());
        }
        // Pads a longer header with zeros or cuts a shorter one: size 108 with 16 mask bytes gives
        // 56 written bytes and 52 zeros.
        info.resize(s.HeaderSize, 0);
    }
    if (s.HeaderSize == 40) {
        info.insert(info.end(), s.Masks.begin(), s.Masks.end());
    }
    // With a 40-byte header and no masks or palette this is 14 + 40 = 54. The file size is counted
    // from here even when OffBits points elsewhere.
    const auto dataStart = static_cast<std::uint32_t>(14 + info.size() + s.Palette.size());
    const auto offBits = s.OffBits < 0 ? dataStart : static_cast<std::uint32_t>(s.OffBits);
    Bytes out{'B', 'M'};
    Put(out, static_cast<std::uint32_t>(dataStart + s.Pixels.size()), 4);
    Put(out, 0, 4);
    Put(out, offBits, 4);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), s.Palette.begin(), s.Palette.end());
    out.insert(out.end(), s.Pixels.begin(), s.Pixels.end());
    return out;
}

inline Bytes Masks(std::initializer_list<std::uint32_t> masks) {
    Bytes out;
    for (std::uint32_t m : masks) {
        Put(out, m, 4);
    }
    return out;
}

// A folder of its own under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("dithora_bmp_test_" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Write(const std::string& name, const Bytes& bytes) const {
        const std::string file = (path_ / name).string();
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace dithora::test
