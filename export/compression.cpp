/*
 * Puts both encoders behind one pair of calls chosen by TCompression. CompressLayers moves the
 * encoder's bytes and end offsets into a common struct; DecompressLayers takes the bytes alone, so
 * for ZX0 it finds each layer's start from where the previous stream ended.
 */
#include "export/compression.h"

#include "export/rle.h"
#include "export/zx0.h"

namespace dithora {

CompressedLayers CompressLayers(std::span<const std::uint8_t> layers, std::size_t layerSize,
                                TCompression compression) {
    switch (compression) {
    case TCompression::Rle: {
        RleStream stream = EncodeLayers(layers, layerSize);
        return {std::move(stream.Bytes), std::move(stream.LayerEndOffsets)};
    }
    case TCompression::Zx0: {
        Zx0Stream stream = CompressZx0Layers(layers, layerSize);
        return {std::move(stream.Bytes), std::move(stream.LayerEndOffsets)};
    }
    case TCompression::None:
        break;
    }
    return {};
}

std::optional<std::vector<std::uint8_t>> DecompressLayers(std::span<const std::uint8_t> bytes,
                                                          TCompression compression, std::size_t layerSize,
                                                          int layerCount) {
    const std::size_t expected = layerSize * static_cast<std::size_t>(layerCount);
    switch (compression) {
    // Plain bytes are not measured against expected, so a caller that needs a certain size checks
    // it itself.
    case TCompression::None:
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    case TCompression::Rle:
        return DecodeRle(bytes, expected);
    case TCompression::Zx0: {
        std::vector<std::uint8_t> layers;
        layers.reserve(expected);
        for (int n = 0; n < layerCount; ++n) {
            const std::optional<Zx0Decoded> layer = DecodeZx0(bytes, layerSize);
            if (!layer) {
                return std::nullopt;
            }
            layers.insert(layers.end(), layer->Bytes.begin(), layer->Bytes.end());
            // Drops the stream just read, so that the next round starts on the next layer's first
            // byte.
            bytes = bytes.subspan(layer->StreamBytesRead);
        }
        if (!bytes.empty()) {
            return std::nullopt;
        }
        return layers;
    }
    }
    return std::nullopt;
}

// Everything but Zx0 gives "RLE", None as well, so ask only about compressed data.
std::string_view CompressionName(TCompression compression) {
    return compression == TCompression::Zx0 ? "ZX0" : "RLE";
}

} // namespace dithora
