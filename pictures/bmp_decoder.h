#pragma once
// The BMP decoder behind TBitmap::LoadFromFile and LoadFromBytes. It reads Windows and OS/2 bitmap
// files into the 24-bit top-down layout of TBitmap (blue, green, red; rows StrideFor(width) bytes
// apart, padding bytes 0) and never reads outside the bytes it is given.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dithora {

struct DecodedBmp {
    int Width = 0;
    int Height = 0;
    // The whole picture's size, of which Width x Height is the top-left part.
    int FileWidth = 0;
    int FileHeight = 0;
    std::vector<std::uint8_t> Pixels; // StrideFor(Width) x Height bytes
};

class ByteSource;

// The largest 24-bit copy of the kept part the decoder will allocate; anything larger is refused
// before allocating.
inline constexpr std::uint64_t MaxBmpPixelBytes = std::uint64_t{128} << 20;

// The part of a picture a caller wants: its top-left MaxWidth x MaxHeight pixels.
struct BmpRegion {
    int MaxWidth = INT_MAX;
    int MaxHeight = INT_MAX;
};

// Decodes a file image, keeping only the top-left part that region names: the result equals the
// whole picture cut to that size, but memory and time stay bounded by the part kept, however large
// the picture is. Reads the headers, then for uncompressed data seeks to each kept row and reads only
// its kept columns; an RLE stream is read front to back through one buffer until the kept rows are
// complete. An empty source gives a 0 x 0 picture. Throws EReadError when the bytes end inside the
// headers, the palette or uncompressed pixel data (judged from the source's size, before reading any
// pixel), EInvalidGraphic for anything else refused (checked before any pixel memory is allocated).
DecodedBmp DecodeBmp(ByteSource& source, BmpRegion region = {});
DecodedBmp DecodeBmp(std::span<const std::uint8_t> bytes, BmpRegion region = {});

// How many leading bytes of a file DecodeBmp can use at most, judged from a prefix that holds at
// least the headers and the palette (BmpHeaderPrefix bytes, or the whole file if shorter). Lets a file
// reader stop early instead of reading a huge file in full. Throws as DecodeBmp does for the headers.
inline constexpr std::size_t BmpHeaderPrefix = 64 * 1024;
std::uint64_t BmpUsefulLength(std::span<const std::uint8_t> prefix);

} // namespace dithora
