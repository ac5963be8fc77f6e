#pragma once
// The RLE stream: no header, no terminator. A byte v other than RleMarker stands for itself; the three
// bytes RleMarker, v, c stand for c (1..255) bytes of value v. Layers are encoded one after another,
// each on its own: no run crosses a layer end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dithora {

inline constexpr std::uint8_t RleMarker = 0x91;

struct RleStream {
    std::vector<std::uint8_t> Bytes;
    // For each layer, the stream offset just past its last encoded byte.
    std::vector<std::int32_t> LayerEndOffsets;
};

// Encodes consecutive layers of layerSize bytes each (layers.size() is a multiple of layerSize).
RleStream EncodeLayers(std::span<const std::uint8_t> layers, std::size_t layerSize);

// 100 - encoded / raw x 100 in 80-bit extended arithmetic, truncated toward zero. Throws
// std::invalid_argument unless 0 <= encoded <= 2^40 and 0 < raw <= 2^40, std::out_of_range if the
// percent doesn't fit an int.
int CompressionPercent(std::int64_t encodedSize, std::int64_t rawSize);

// The inverse of the encoder; nothing for a stream that ends inside a run or has a run count of 0.
// Decoding stops once more than limit bytes are out: a result longer than limit is cut at limit + 1
// bytes, enough to tell a stream that holds too much, whatever it claims.
std::optional<std::vector<std::uint8_t>> DecodeRle(std::span<const std::uint8_t> stream,
                                                   std::size_t limit = SIZE_MAX - 1);

} // namespace dithora
