#pragma once
// BMP files built byte by byte, so each test shows exactly which header field it sets, and can give
// a file a header that lies about its size.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace dithora::test {

using Bytes = std::vector<std::uint8_t>;

// Appends the low `bytes` bytes of value, least significant first.
void Put(Bytes& out, std::uint32_t value, int bytes);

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

Bytes MakeBmp(const BmpSpec& spec);

// Bit masks as stored, 4 bytes each.
Bytes Masks(std::initializer_list<std::uint32_t> masks);

// A 40-byte-header, 24-bit BMP of the declared size followed by pixelBytes bytes of mid gray (0x80),
// whether or not that many rows are really there.
std::string Bmp24Bytes(std::int32_t width, std::int32_t height, std::size_t pixelBytes);

// A 24-bit BMP of width x height written sparsely at path: the headers and the top `kept` rows hold a
// pattern (byte i of row y is i * 7 + y * 3); the rest of the pixel array is a hole that reads as
// zeros and takes no disk space, so a picture of hundreds of megabytes costs nothing to make.
// Returns path.
std::string WriteSparseBmp(const std::string& path, int width, int height, bool topDown, int kept);

} // namespace dithora::test
