#pragma once
// The compression an export carries its layers in: none, the RLE stream (rle.h) or ZX0 streams
// (zx0.h). Both compress each layer on its own and record where each layer's data ends.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace dithora {

enum class TCompression { None, Rle, Zx0 };

struct CompressedLayers {
    std::vector<std::uint8_t> Bytes;
    // For each layer, the offset just past its data.
    std::vector<std::int32_t> LayerEndOffsets;
};

// layers holds layers of layerSize bytes one after another; TCompression::None gives nothing.
CompressedLayers CompressLayers(std::span<const std::uint8_t> layers, std::size_t layerSize,
                                TCompression compression);

// The layers back from the bytes of layerCount compressed layers of layerSize bytes each (plain
// bytes are taken as they are). Nothing when they are not such data: a broken stream, or bytes left
// over after the last ZX0 stream. Decodes no further than one byte past the layers' size.
std::optional<std::vector<std::uint8_t>> DecompressLayers(std::span<const std::uint8_t> bytes,
                                                          TCompression compression, std::size_t layerSize,
                                                          int layerCount);

// "RLE" or "ZX0", the name the messages give the stream.
std::string_view CompressionName(TCompression compression);

} // namespace dithora
