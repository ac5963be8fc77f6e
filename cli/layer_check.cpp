/*
 * Reads a written export back and compares it with the packed layers it was made from. CheckExport
 * brings either kind of output to one flat run of plain layer bytes: a binary file is decoded as a
 * whole, while a text is parsed into layers which are decoded one by one. Then a single comparison
 * of length and content covers both kinds. The first difference ends the check with its reason,
 * and an empty result means the export matched.
 */
#include "cli/layer_check.h"

#include "export/c_writer.h"
#include "export/layer_reader.h"
#include "export/rle.h"

#include <algorithm>

namespace dithora::cli {

namespace {

std::string DecodeError(const std::string& what) {
    return "verification failed: " + what;
}

} // namespace

// Zx0 is asked first, so it wins should both flags be set; Apply in options.cpp keeps them from
// being set together.
TCompression CompressionOf(const Options& options) {
    if (options.Zx0) {
        return TCompression::Zx0;
    }
    return options.Rle ? TCompression::Rle : TCompression::None;
}

// A bool can only tell run-length encoding from plain data, so an export in ZX0 has to go through
// the other overload.
std::optional<std::string> CheckExport(std::string_view written, OutputFormat format, bool rle,
                                       std::span<const std::uint8_t> layers, int layerCount,
                                       const TextExpectations& expect) {
    return CheckExport(written, format, rle ? TCompression::Rle : TCompression::None, layers, layerCount,
                       expect);
}

std::optional<std::string> CheckExport(std::string_view written, OutputFormat format,
                                       TCompression compression, std::span<const std::uint8_t> layers,
                                       int layerCount, const TextExpectations& expect) {
    // layerCount must be at least 1, and layers must hold that many layers of equal size, or the
    // division gives a wrong layer size.
    const std::size_t layerSize = layers.size() / static_cast<std::size_t>(layerCount);
    const std::string stream = std::string(CompressionName(compression)) + " stream";
    std::vector<std::uint8_t> decoded;
    if (format == OutputFormat::Bin) {
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(written.data()),
                                                  written.size());
        // A run-length encoded file is decoded as one stream over all layers. ZX0 needs the layer
        // size and count as well, because the file holds a stream for each layer.
        if (compression == TCompression::Rle) {
            auto plain = DecodeRle(bytes);
            if (!plain) {
                return DecodeError("the file is not a valid " + stream);
            }
            decoded = std::move(*plain);
        } else if (compression == TCompression::Zx0) {
            auto plain = DecompressLayers(bytes, compression, layerSize, layerCount);
            if (!plain) {
                return DecodeError("the file is not a valid " + stream);
            }
            decoded = std::move(*plain);
        } else {
            decoded.assign(bytes.begin(), bytes.end());
        }
    } else {
        std::vector<Equate> equates;
        // Only the assembler reader fills equates, which is why the checks on equates and on the
        // final line break leave out C.
        const auto textLayers = format == OutputFormat::C ? ParseCSourceLayers(written, expect.Symbol)
                                                          : ParseAsmLayers(written, expect.Symbol, &equates);
        if (!textLayers) {
            return DecodeError(format == OutputFormat::C ? "the text is not a C source as exported"
                                                         : "the text is not assembler data as exported");
        }
        if (format != OutputFormat::C) {
            if (equates != expect.Equates) {
                return DecodeError("the equates differ from the picture's sizes");
            }
            if (written.ends_with("\r\n") != expect.FinalNewline) {
                return DecodeError(expect.FinalNewline ? "the text does not end with a line break"
                                                       : "the text ends with a line break");
            }
        }
        if (textLayers->size() != static_cast<std::size_t>(layerCount)) {
            return DecodeError("the text holds " + std::to_string(textLayers->size()) + " layers, not " +
                               std::to_string(layerCount));
        }
        for (std::size_t n = 0; n < textLayers->size(); ++n) {
            const auto& layer = (*textLayers)[n];
            std::vector<std::uint8_t> plain = layer;
            if (compression == TCompression::Rle) {
                auto unpacked = DecodeRle(layer);
                if (!unpacked) {
                    return DecodeError("Layer" + std::to_string(n + 1) + " is not a valid " + stream);
                }
                plain = std::move(*unpacked);
            } else if (compression == TCompression::Zx0) {
                auto unpacked = DecompressLayers(layer, compression, layerSize, 1);
                if (!unpacked) {
                    return DecodeError("Layer" + std::to_string(n + 1) + " is not a valid " + stream);
                }
                plain = std::move(*unpacked);
            }
            // Checked layer by layer, because wrong lengths could cancel out in the total: with
            // 4-byte layers, one of 3 and one of 5 bytes still add up to 8.
            if (plain.size() != layerSize) {
                return DecodeError("Layer" + std::to_string(n + 1) + " holds " +
                                   std::to_string(plain.size()) + " bytes, not " + std::to_string(layerSize));
            }
            decoded.insert(decoded.end(), plain.begin(), plain.end());
        }
    }
    // The lengths must agree before std::mismatch runs: it is given no end for layers and would
    // read past it if decoded were longer.
    if (decoded.size() != layers.size()) {
        return DecodeError("the data holds " + std::to_string(decoded.size()) + " layer bytes, not " +
                           std::to_string(layers.size()));
    }
    const auto mismatch = std::mismatch(decoded.begin(), decoded.end(), layers.begin());
    if (mismatch.first != decoded.end()) {
        // The offset counts from 0 across all layers, so with 4-byte layers byte 5 is the second
        // byte of Layer2.
        const auto at = static_cast<std::size_t>(mismatch.first - decoded.begin());
        return DecodeError("layer byte " + std::to_string(at) + " differs from the converted picture");
    }
    return std::nullopt;
}

} // namespace dithora::cli
