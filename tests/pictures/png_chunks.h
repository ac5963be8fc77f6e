#pragma once
// A PNG file's chunks, for tests that damage one part of a file and keep the rest right: where a
// chunk's data is, and its checksum made right again after a change.

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dithora::test {

struct PngChunk {
    std::size_t DataAt = 0; // 0: no such chunk
    std::size_t Length = 0;
};

// The first chunk of the given type (4 letters).
inline PngChunk FindPngChunk(const std::vector<std::uint8_t>& file, const char* type) {
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 |
                                   std::size_t{file[at + 2]} << 8 | file[at + 3];
        if (std::memcmp(file.data() + at + 4, type, 4) == 0) {
            return {at + 8, length};
        }
        at += 12 + length;
    }
    return {};
}

// Writes the checksum of the chunk's type and data as they now are.
inline void FixPngChunkCrc(std::vector<std::uint8_t>& file, const PngChunk& chunk) {
    const uLong crc = crc32(0, file.data() + chunk.DataAt - 4, static_cast<uInt>(chunk.Length + 4));
    for (std::size_t i = 0; i < 4; ++i) {
        file[chunk.DataAt + chunk.Length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
}

} // namespace dithora::test
