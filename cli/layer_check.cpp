#include "cli/layer_check.h"

#include "export/layers.h"
#include "export/rle.h"

#include <algorithm>

namespace dithora::cli {

namespace {

std::optional<std::uint8_t> HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint8_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    return std::nullopt;
}

// ",$hh,$hh" after the directive; false on anything else.
bool ParseDataBytes(std::string_view rest, std::vector<std::uint8_t>& out) {
    bool first = true;
    while (!rest.empty() || first) {
        if (!first) {
            if (rest.front() != ',') {
                return false;
            }
            rest.remove_prefix(1);
        }
        first = false;
        if (rest.size() < 3 || rest[0] != '$') {
            return false;
        }
        const auto high = HexDigit(rest[1]);
        const auto low = HexDigit(rest[2]);
        if (!high || !low) {
            return false;
        }
        out.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
        rest.remove_prefix(3);
    }
    return true;
}

std::string DecodeError(const std::string& what) {
    return "verification failed: " + what;
}

} // namespace

std::optional<std::vector<std::vector<std::uint8_t>>> ParseAsmLayers(std::string_view text) {
    std::vector<std::vector<std::uint8_t>> layers;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.starts_with("Layer") && line.back() == ':') {
            const std::string_view number = line.substr(5, line.size() - 6);
            if (number != std::to_string(layers.size() + 1)) {
                return std::nullopt;
            }
            layers.emplace_back();
            continue;
        }
        std::string_view rest;
        if (line.starts_with(" .db ")) {
            rest = line.substr(5);
        } else if (line.starts_with(" dc.b ")) {
            rest = line.substr(6);
        } else {
            return std::nullopt;
        }
        if (layers.empty() || !ParseDataBytes(rest, layers.back())) {
            return std::nullopt;
        }
    }
    return layers;
}

std::optional<std::string> CheckExport(std::string_view written, OutputFormat format, bool rle,
                                       std::span<const std::uint8_t> layers, int layerCount) {
    const std::size_t layerSize = layers.size() / static_cast<std::size_t>(layerCount);
    std::vector<std::uint8_t> decoded;
    if (format == OutputFormat::Bin) {
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(written.data()),
                                                  written.size());
        if (rle) {
            auto plain = DecodeRle(bytes);
            if (!plain) {
                return DecodeError("the file is not a valid RLE stream");
            }
            decoded = std::move(*plain);
        } else {
            decoded.assign(bytes.begin(), bytes.end());
        }
    } else {
        const auto textLayers = ParseAsmLayers(written);
        if (!textLayers) {
            return DecodeError("the text is not assembler data as exported");
        }
        if (textLayers->size() != static_cast<std::size_t>(layerCount)) {
            return DecodeError("the text holds " + std::to_string(textLayers->size()) + " layers, not " +
                               std::to_string(layerCount));
        }
        for (std::size_t n = 0; n < textLayers->size(); ++n) {
            const auto& layer = (*textLayers)[n];
            std::vector<std::uint8_t> plain = layer;
            if (rle) {
                auto unpacked = DecodeRle(layer);
                if (!unpacked) {
                    return DecodeError("Layer" + std::to_string(n + 1) + " is not a valid RLE stream");
                }
                plain = std::move(*unpacked);
            }
            if (plain.size() != layerSize) {
                return DecodeError("Layer" + std::to_string(n + 1) + " holds " +
                                   std::to_string(plain.size()) + " bytes, not " + std::to_string(layerSize));
            }
            decoded.insert(decoded.end(), plain.begin(), plain.end());
        }
    }
    if (decoded.size() != layers.size()) {
        return DecodeError("the data holds " + std::to_string(decoded.size()) + " layer bytes, not " +
                           std::to_string(layers.size()));
    }
    const auto mismatch = std::mismatch(decoded.begin(), decoded.end(), layers.begin());
    if (mismatch.first != decoded.end()) {
        const auto at = static_cast<std::size_t>(mismatch.first - decoded.begin());
        return DecodeError("layer byte " + std::to_string(at) + " differs from the converted picture");
    }
    return std::nullopt;
}

std::variant<TBitmap, std::string> UnpackLayers(std::span<const std::uint8_t> file, bool rle, int colorCount,
                                                int width, int height) {
    std::vector<std::uint8_t> plain;
    if (rle) {
        auto decoded = DecodeRle(file);
        if (!decoded) {
            return std::string("the file is not a valid RLE stream");
        }
        plain = std::move(*decoded);
    } else {
        plain.assign(file.begin(), file.end());
    }
    const int layerCount = LayerCountFor(colorCount);
    const std::size_t layerSize = LayerSizeFor(width, height);
    const std::size_t expected = layerSize * static_cast<std::size_t>(layerCount);
    if (plain.size() != expected) {
        return "the file holds " + std::to_string(plain.size()) + " bytes of layers, but a " +
               std::to_string(width) + " x " + std::to_string(height) + " picture in " +
               std::to_string(colorCount) + " levels has " + std::to_string(expected);
    }
    const int shadeStep = 255 / (colorCount - 1);
    TBitmap bitmap(width, height);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetHandleType(TBitmapHandleType::bmDIB);
    std::size_t pixel = 0;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x, ++pixel) {
            // Byte pixel / 8 of each layer, first pixel in bit 7; layer n carries bit n - 1 of the level.
            int level = 0;
            for (int n = 0; n < layerCount; ++n) {
                const std::uint8_t byte = plain[static_cast<std::size_t>(n) * layerSize + pixel / 8];
                level |= ((byte >> (7 - pixel % 8)) & 1) << n;
            }
            const auto shade = static_cast<std::uint8_t>((colorCount - 1 - level) * shadeStep);
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = shade;
        }
    }
    return bitmap;
}

} // namespace dithora::cli
