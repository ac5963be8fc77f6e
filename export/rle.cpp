/*
 * Packs layers into a run-length stream, unpacks such a stream under a size limit, and works out
 * the percentage saved. A byte stands for itself unless it is RleMarker, which opens a triple of
 * marker, value and count. Encoder and decoder share no state, just this format, so a change to
 * one side must be matched in the other.
 */
#include "export/rle.h"

#include "core/extended.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace dithora {

namespace {

// A lone marker byte must also become a triple, or the decoder would take it for the start of one.
// Other runs of one or two bytes are cheaper written out.
void WriteRun(std::vector<std::uint8_t>& out, std::uint8_t value, unsigned length) {
    if (length > 2 || value == RleMarker) {
        out.push_back(RleMarker);
        out.push_back(value);
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    out.push_back(value);
    if (length == 2) {
        out.push_back(value);
    }
}

void EncodeLayer(std::span<const std::uint8_t> layer, std::vector<std::uint8_t>& out) {
    std::size_t i = 0;
    while (i < layer.size()) {
        const std::uint8_t value = layer[i];
        unsigned length = 1;
        // The cap of 255 keeps the count within one byte: 300 equal bytes become runs of 255 and
        // 45.
        while (length < 255 && i + length < layer.size() && layer[i + length] == value) {
            ++length;
        }
        WriteRun(out, value, length);
        i += length;
    }
}

constexpr std::int64_t PercentOperandLimit = std::int64_t{1} << 40;

} // namespace

RleStream EncodeLayers(std::span<const std::uint8_t> layers, std::size_t layerSize) {
    RleStream stream;
    if (layerSize == 0) {
        return stream;
    }
    const std::size_t layerCount = layers.size() / layerSize;
    // A layer of n bytes encodes to at most 2n bytes, plus one when n is odd.
    stream.Bytes.reserve(2 * layers.size() + layerCount);
    stream.LayerEndOffsets.reserve(layerCount);
    for (std::size_t n = 0; n < layerCount; ++n) {
        // Encoding layer by layer stops a run from crossing a boundary, so each end offset falls
        // between runs and a layer can be decoded by itself.
        EncodeLayer(layers.subspan(n * layerSize, layerSize), stream.Bytes);
        stream.LayerEndOffsets.push_back(static_cast<std::int32_t>(stream.Bytes.size()));
    }
    return stream;
}

// The share saved, negative when encoding made the data larger: 30 of 120 bytes gives 75, and 301
// of 200 gives -50.5, truncated to -50.
int CompressionPercent(std::int64_t encodedSize, std::int64_t rawSize) {
    if (rawSize <= 0 || rawSize > PercentOperandLimit || encodedSize < 0 ||
        encodedSize > PercentOperandLimit) {
        throw std::invalid_argument("compression percent needs 0 <= encoded <= 2^40 and 0 < raw <= 2^40");
    }
    if (encodedSize == 0) {
        return 100;
    }
    // 100 - 100 x (encoded / raw) in the 80-bit extended format, each operation rounded, then
    // truncated toward zero. The operand limit keeps the product below 2^47, so the subtraction's
    // grid holds 100.
    const TExtended quotient =
        Divide(static_cast<std::uint64_t>(encodedSize), ExtendedOf(static_cast<std::uint64_t>(rawSize)));
    const TSignedExtended difference = Subtract(100, Multiply(quotient, 100));
    const std::uint64_t whole = TruncateToInteger(difference.Magnitude);
    // A tiny raw size with a huge encoded one passes the operand check yet can exceed int, so the
    // magnitude is tested before the cast.
    if (whole > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
        throw std::out_of_range("compression percent beyond the range of int");
    }
    const auto truncated = static_cast<int>(whole);
    return difference.Negative ? -truncated : truncated;
}

std::optional<std::vector<std::uint8_t>> DecodeRle(std::span<const std::uint8_t> stream, std::size_t limit) {
    std::vector<std::uint8_t> out;
    out.reserve(std::min(stream.size(), limit) + 1);
    std::size_t i = 0;
    while (i < stream.size() && out.size() <= limit) {
        const std::uint8_t byte = stream[i];
        if (byte != RleMarker) {
            out.push_back(byte);
            ++i;
            continue;
        }
        // The length test comes first so that the count is not read past the end. A zero count is
        // refused, as the encoder writes counts from 1 to 255.
        if (stream.size() - i < 3 || stream[i + 2] == 0) {
            return std::nullopt;
        }
        out.insert(out.end(), stream[i + 2], stream[i + 1]);
        i += 3;
    }
    // The last run may overshoot: with limit 4, a first run of 10 is cut to 5 bytes. The one extra
    // byte tells the caller that the stream holds too much.
    if (out.size() > limit) {
        out.resize(limit + 1);
    }
    return out;
}

} // namespace dithora
