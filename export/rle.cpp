#include "export/rle.h"

#include <bit>
#include <limits>
#include <stdexcept>

namespace dithora {

namespace {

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
        while (length < 255 && i + length < layer.size() && layer[i + length] == value) {
            ++length;
        }
        WriteRun(out, value, length);
        i += length;
    }
}

// The percent is defined by the x87 80-bit format: a 64-bit significand, each operation rounded to
// nearest, ties to even. long double is that format only on some compilers and machines, so the three
// operations are carried out here on integers, exactly, and each result is rounded the way the FPU
// rounds it. A value is Significand x 2^Exponent with Significand < 2^64.
__extension__ typedef unsigned __int128 Wide;

struct Extended {
    Wide Significand = 0;
    int Exponent = 0;
};

int BitLength(Wide v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    if (high != 0) {
        return 64 + std::bit_width(high);
    }
    return std::bit_width(static_cast<std::uint64_t>(v));
}

// Rounds value x 2^exponent (+ a positive amount below one unit of value's last bit when sticky) to 64
// significant bits. Callers that pass sticky give value at least 66 bits, so the amount never decides
// more than a tie.
Extended RoundToExtended(Wide value, int exponent, bool sticky) {
    const int length = BitLength(value);
    if (length <= 64) {
        return {value, exponent};
    }
    const int shift = length - 64;
    Wide kept = value >> shift;
    const Wide dropped = value & ((Wide{1} << shift) - 1);
    const Wide half = Wide{1} << (shift - 1);
    if (dropped > half || (dropped == half && (sticky || (kept & 1) != 0))) {
        ++kept;
    }
    int keptExponent = exponent + shift;
    if (BitLength(kept) > 64) {
        kept >>= 1;
        ++keptExponent;
    }
    return {kept, keptExponent};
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
        EncodeLayer(layers.subspan(n * layerSize, layerSize), stream.Bytes);
        stream.LayerEndOffsets.push_back(static_cast<std::int32_t>(stream.Bytes.size()));
    }
    return stream;
}

int CompressionPercent(std::int64_t encodedSize, std::int64_t rawSize) {
    if (rawSize <= 0 || rawSize > PercentOperandLimit || encodedSize < 0 ||
        encodedSize > PercentOperandLimit) {
        throw std::invalid_argument("compression percent needs 0 <= encoded <= 2^40 and 0 < raw <= 2^40");
    }
    if (encodedSize == 0) {
        return 100;
    }
    const auto e = static_cast<Wide>(encodedSize);
    const auto r = static_cast<Wide>(rawSize);

    // quotient = encoded / raw: a quotient of 66 or 67 bits, the remainder as the sticky bit.
    const int scale = 66 + BitLength(r) - BitLength(e);
    const Wide numerator = e << scale;
    const Extended quotient = RoundToExtended(numerator / r, -scale, numerator % r != 0);

    // product = quotient x 100: exact in 71 bits, then rounded.
    const Extended product = RoundToExtended(quotient.Significand * 100, quotient.Exponent, false);

    // difference = 100 - product, exact on the grid of product's last bit (the operand limit keeps
    // product below 2^47, so that grid is finer than 1), then rounded.
    const int grid = -product.Exponent;
    const Wide hundred = Wide{100} << grid;
    const bool negative = product.Significand > hundred;
    const Wide magnitude = negative ? product.Significand - hundred : hundred - product.Significand;
    const Extended difference = RoundToExtended(magnitude, product.Exponent, false);

    // Truncation toward zero.
    Wide whole = 0;
    if (difference.Exponent >= 0) {
        whole = difference.Significand << difference.Exponent;
    } else if (difference.Exponent > -128) {
        whole = difference.Significand >> -difference.Exponent;
    }
    if (whole > static_cast<Wide>(std::numeric_limits<int>::max())) {
        throw std::out_of_range("compression percent beyond the range of int");
    }
    const auto truncated = static_cast<int>(whole);
    return negative ? -truncated : truncated;
}

std::optional<std::vector<std::uint8_t>> DecodeRle(std::span<const std::uint8_t> stream) {
    std::vector<std::uint8_t> out;
    out.reserve(stream.size());
    std::size_t i = 0;
    while (i < stream.size()) {
        const std::uint8_t byte = stream[i];
        if (byte != RleMarker) {
            out.push_back(byte);
            ++i;
            continue;
        }
        if (stream.size() - i < 3 || stream[i + 2] == 0) {
            return std::nullopt;
        }
        out.insert(out.end(), stream[i + 2], stream[i + 1]);
        i += 3;
    }
    return out;
}

} // namespace dithora
