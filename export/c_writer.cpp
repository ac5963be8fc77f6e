/*
 * Writes a picture's layers as C arrays behind an enum of their sizes, and reads such arrays back.
 * BuildCSource packs the picture, compresses it if asked, lists the constants and then hands each
 * layer to AppendArray. ParseCSourceLayers looks for the same declarations and brackets, so a
 * change to the text one of them writes has to be matched in the other.
 */
#include "export/c_writer.h"

#include "export/compression.h"
#include "export/data_names.h"

namespace dithora {

namespace {

constexpr char Hex[] = "0123456789abcdef";

// size is C text, the name of an enum constant, so that constant must already be in the output and
// equal bytes.size().
void AppendArray(std::string& out, const std::string& name, const std::string& size,
                 std::span<const std::uint8_t> bytes) {
    out += "\nconst uint8_t " + name + "[" + size + "] = {\n";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += i % CBytesPerLine == 0 ? "    " : " ";
        out += "0x";
        out += Hex[bytes[i] >> 4];
        out += Hex[bytes[i] & 0x0F];
        if (i + 1 < bytes.size()) {
            out += ',';
        }
        // A line ends after 12 values or at the last one: 13 bytes give a line of 12 and a line of
        // 1, and 12 bytes give one line.
        if ((i + 1) % CBytesPerLine == 0 || i + 1 == bytes.size()) {
            out += '\n';
        }
    }
    out += "};\n";
}

// Takes lowercase digits only, as Hex writes them; an uppercase digit makes the parser give up.
std::optional<std::uint8_t> HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint8_t>(c - 'a' + 10);
    }
    return std::nullopt;
}

} // namespace

std::string BuildCSource(const ExportPicture& picture, const DataLayout& layout, std::string_view symbol) {
    if (symbol.empty()) {
        symbol = DefaultCSymbol;
    }
    const PackedLayers packed = PackPicture(picture, layout);
    const TCompression compression = CompressionOf(picture);
    const CompressedLayers stream = CompressLayers(packed.Bytes, packed.LayerSize, compression);
    // The empty last argument leaves out the _end constants; a compressed source gets _length ones
    // below, since an array needs its own size.
    std::vector<Equate> constants = DataEquates(symbol, picture.ImageWidth, picture.ImageHeight,
                                                picture.ColorCount, packed.LayerSize, {});
    std::int32_t begin = 0;
    // Offsets count from the start of the whole stream, so a length is the difference of
    // neighbours: ends 40 and 100 give 40 and 60. Without compression the stream is empty and
    // nothing is added.
    for (std::size_t n = 0; n < stream.LayerEndOffsets.size(); ++n) {
        constants.push_back(
            {LayerLabelName(symbol, static_cast<int>(n + 1)) + "_length", stream.LayerEndOffsets[n] - begin});
        begin = stream.LayerEndOffsets[n];
    }

    std::string out = "#include <stdint.h>\n\nenum {\n";
    for (std::size_t i = 0; i < constants.size(); ++i) {
        out += "    " + constants[i].Name + " = " + std::to_string(constants[i].Value);
        out += i + 1 < constants.size() ? ",\n" : "\n";
    }
    out += "};\n";
    const std::string sizeName = std::string(symbol) + "_layer_size";
    for (int n = 1; n <= packed.LayerCount; ++n) {
        const std::string name = LayerLabelName(symbol, n);
        const auto index = static_cast<std::size_t>(n - 1);
        if (compression != TCompression::None) {
            const std::size_t from =
                index == 0 ? 0 : static_cast<std::size_t>(stream.LayerEndOffsets[index - 1]);
            const auto to = static_cast<std::size_t>(stream.LayerEndOffsets[index]);
            AppendArray(out, name, name + "_length", std::span(stream.Bytes).subspan(from, to - from));
        } else {
            AppendArray(out, name, sizeName,
                        std::span(packed.Bytes).subspan(index * packed.LayerSize, packed.LayerSize));
        }
    }
    return out;
}

std::optional<std::vector<std::vector<std::uint8_t>>> ParseCSourceLayers(std::string_view source,
                                                                         std::string_view symbol) {
    if (symbol.empty()) {
        symbol = DefaultCSymbol;
    }
    std::vector<std::vector<std::uint8_t>> layers;
    for (;;) {
        // The opening bracket keeps NAME_layer1 from matching NAME_layer10. The search ends at the
        // first number that is not found.
        const std::string head =
            "\nconst uint8_t " + LayerLabelName(symbol, static_cast<int>(layers.size() + 1)) + "[";
        const auto at = source.find(head);
        if (at == std::string_view::npos) {
            break;
        }
        const auto open = source.find("] = {\n", at + head.size());
        const auto close = source.find("\n};\n", at);
        if (open == std::string_view::npos || close == std::string_view::npos || open > close) {
            return std::nullopt;
        }
        std::string_view body = source.substr(open + 6, close - open - 6);
        std::vector<std::uint8_t> bytes;
        while (!body.empty()) {
            while (!body.empty() && (body.front() == ' ' || body.front() == '\n' || body.front() == ',')) {
                body.remove_prefix(1);
            }
            if (body.empty()) {
                break;
            }
            if (body.size() < 4 || body[0] != '0' || body[1] != 'x') {
                return std::nullopt;
            }
            const auto high = HexValue(body[2]);
            const auto low = HexValue(body[3]);
            if (!high || !low) {
                return std::nullopt;
            }
            bytes.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
            body.remove_prefix(4);
        }
        layers.push_back(std::move(bytes));
        // Cuts after the semicolon and keeps the line feed, which the next head needs as its first
        // character if the arrays follow each other directly.
        source = source.substr(close + 3);
    }
    if (layers.empty()) {
        return std::nullopt;
    }
    return layers;
}

} // namespace dithora
