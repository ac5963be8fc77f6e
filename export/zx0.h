#pragma once
// ZX0 streams (format version 2), one per layer. A stream is a sequence of blocks read through one
// bit reader that shares the byte stream with the literal and offset bytes: bits are taken from the
// most significant end of a byte fetched when the previous one is used up.
//
//   literals               0, gamma(n), n bytes                    (the first block: no 0 bit)
//   copy, last offset      0, gamma(n)                             (only after literals)
//   copy, new offset       1, gamma'(h + 1), byte, gamma(n - 1)    (n >= 2)
//   end                    1, gamma'(256)
//
// gamma(v) is the interlaced Elias gamma code: for each bit of v below its leading one, from the
// highest, a 0 then that bit; then a 1. gamma' is the same with the value bits inverted. A new
// offset o (1..32640) is split as o - 1 = h x 128 + l; the byte holds 127 - l in its upper seven
// bits and, in bit 0, the first bit of the length's code. The last offset starts at 1.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dithora {

inline constexpr std::size_t Zx0MaxOffset = 32640;
// Block lengths are kept to what a 16-bit counter on the calculators holds.
inline constexpr std::size_t Zx0MaxInput = 65535;

// The shortest stream the format allows for data: an optimal parse over positions and the last
// offset. An empty input gives an empty stream (the format has no stream for nothing). Throws
// std::invalid_argument for more than Zx0MaxInput bytes.
std::vector<std::uint8_t> CompressZx0(std::span<const std::uint8_t> data);

struct Zx0Stream {
    std::vector<std::uint8_t> Bytes;
    // For each layer, the stream offset just past its end marker.
    std::vector<std::int32_t> LayerEndOffsets;
};

// Compresses consecutive layers of layerSize bytes each, each layer a stream of its own.
Zx0Stream CompressZx0Layers(std::span<const std::uint8_t> layers, std::size_t layerSize);

struct Zx0Decoded {
    std::vector<std::uint8_t> Bytes;
    // Stream bytes up to and including the one holding the end marker's last bit.
    std::size_t StreamBytesRead = 0;
};

// Decodes the stream at the start of stream, which must produce exactly expectedSize bytes.
// Nothing for a stream that ends early, copies from before the start, or would produce more or
// fewer bytes; reads no byte past stream and writes none past expectedSize. An expectedSize of 0
// reads nothing.
std::optional<Zx0Decoded> DecodeZx0(std::span<const std::uint8_t> stream, std::size_t expectedSize);

} // namespace dithora
