/*
 * Pins the run-length coding of packed layers byte by byte, then checks it by round trip.
 * EncodeLayers takes the layers end to end plus the size of one, and returns the stream with the
 * end offset of each layer; DecodeRle turns a stream, or one layer's slice of it, back into bytes
 * or gives no value. A run is the marker 0x91, the value and a count, so the marker as data has to
 * be written as a run too. CompressionPercent is checked apart from the coder, with fixed cases
 * and, where long double has a 64-bit mantissa, against that type.
 */
#include "export/rle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <random>
#include <stdexcept>

namespace dithora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Parentheses pick the count-and-value constructor; braces would be read as a list of elements.
Bytes Repeat(std::size_t count, std::uint8_t value) {
    return Bytes(count, value);
}

// The cases sit on the edges of the coding. A run pays from three equal bytes on, and its count
// stops at 255. So 257 zeros are one full run and two literals, while 258 leave three over and
// give a second run: 91 00 FF 91 00 03. The marker takes three bytes even when it stands alone.
TEST(RleEncode, OneLayer) {
    struct Case {
        const char* Name;
        Bytes Layer;
        Bytes Encoded;
    };
    const Case cases[] = {
        {"1024 zeros",
         Repeat(1024, 0),
         {0x91, 0x00, 0xFF, 0x91, 0x00, 0xFF, 0x91, 0x00, 0xFF, 0x91, 0x00, 0xFF, 0x91, 0x00, 0x04}},
        {"255 zeros", Repeat(255, 0), {0x91, 0x00, 0xFF}},
        {"256 zeros", Repeat(256, 0), {0x91, 0x00, 0xFF, 0x00}},
        {"257 zeros", Repeat(257, 0), {0x91, 0x00, 0xFF, 0x00, 0x00}},
        {"258 zeros", Repeat(258, 0), {0x91, 0x00, 0xFF, 0x91, 0x00, 0x03}},
        {"two then other", {0x12, 0x12, 0x34}, {0x12, 0x12, 0x34}},
        {"three", {0x12, 0x12, 0x12}, {0x91, 0x12, 0x03}},
        {"lone marker", {0x91}, {0x91, 0x91, 0x01}},
        {"two markers", {0x91, 0x91}, {0x91, 0x91, 0x02}},
        {"one byte", {0x05}, {0x05}},
        {"marker between literals", {0x01, 0x91, 0x01}, {0x01, 0x91, 0x91, 0x01, 0x01}},
        {"alternating marker and zero",
         {0x91, 0x00, 0x91, 0x00},
         {0x91, 0x91, 0x01, 0x00, 0x91, 0x91, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        const RleStream stream = EncodeLayers(c.Layer, c.Layer.size());
        EXPECT_EQ(stream.Bytes, c.Encoded) << c.Name;
        // With a single layer, its end offset is the size of the whole stream.
        EXPECT_EQ(stream.LayerEndOffsets,
                  (std::vector<std::int32_t>{static_cast<std::int32_t>(c.Encoded.size())}))
            << c.Name;
    }
}

// Offsets count from the start of the stream and are exclusive ends. Each layer of 1024 zeros
// takes four runs of 255 and one of 4, 15 bytes, hence 15 and 30.
TEST(RleEncode, LayersAreEncodedEachOnTheirOwn) {
    const RleStream zeros = EncodeLayers(Repeat(2048, 0), 1024);
    EXPECT_EQ(zeros.Bytes.size(), 30U);
    EXPECT_EQ(zeros.LayerEndOffsets, (std::vector<std::int32_t>{15, 30}));
    EXPECT_EQ(CompressionPercent(30, 2048), 98);

    // Four zeros across a layer end are two pairs of literals, not a run.
    const RleStream split = EncodeLayers(Bytes{1, 1, 0, 0, 0, 0, 2, 2}, 4);
    EXPECT_EQ(split.Bytes, (Bytes{1, 1, 0, 0, 0, 0, 2, 2}));
    EXPECT_EQ(split.LayerEndOffsets, (std::vector<std::int32_t>{4, 8}));
}

// Each pair 91 00 becomes 91 91 01 00, so 512 pairs grow from 1024 to 2048 bytes and the percent
// goes negative: 100 - 200.
TEST(RleEncode, AlternatingMarkerDoublesTheSize) {
    Bytes layer;
    for (int i = 0; i < 512; ++i) {
        layer.push_back(0x91);
        layer.push_back(0x00);
    }
    const RleStream stream = EncodeLayers(layer, layer.size());
    EXPECT_EQ(stream.Bytes.size(), 2048U);
    EXPECT_EQ(CompressionPercent(2048, 1024), -100);
}

// The percent is 100 minus encoded * 100 / raw, cut toward zero and not rounded. 1 of 3 leaves
// 66.67 and gives 66; 11523 of 11520 leaves about -0.03 and gives 0, not -1.
TEST(CompressionPercent, ExtendedArithmeticCases) {
    struct Case {
        std::int64_t Encoded, Raw;
        int Percent;
    };
    for (const Case c :
         {Case{6912, 11520, 39}, Case{30, 2048, 98}, Case{15, 1024, 98}, Case{2048, 1024, -100},
          Case{0, 1024, 100}, Case{1024, 1024, 0}, Case{1, 3, 66}, Case{2, 3, 33}, Case{3075, 1024, -200},
          Case{11523, 11520, 0}, Case{11521, 11520, 0}}) {
        EXPECT_EQ(CompressionPercent(c.Encoded, c.Raw), c.Percent) << c.Encoded << " of " << c.Raw;
    }
    EXPECT_THROW(static_cast<void>(CompressionPercent(5, 0)), std::invalid_argument);
    // 2^40 bytes of 1 would be about -1.1e14 percent, beyond an int, so it has to throw instead of
    // wrapping.
    EXPECT_THROW(static_cast<void>(CompressionPercent(std::int64_t{1} << 40, 1)), std::out_of_range);
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
// On x86 long double is the 80-bit format itself: the integer emulation must agree with it everywhere.
int LongDoublePercent(std::int64_t encoded, std::int64_t raw) {
    // Volatile makes each step a stored long double, in this order, so the compiler can't fold or
    // rearrange the arithmetic whose rounding is being compared. The final cast cuts toward zero.
    const volatile long double quotient = static_cast<long double>(encoded) / static_cast<long double>(raw);
    const volatile long double product = quotient * 100.0L;
    const volatile long double difference = 100.0L - product;
    return static_cast<int>(difference);
}

TEST(CompressionPercent, AgreesWithX87LongDouble) {
    // Every encoded size a layer set can have, for raw sizes up to 600 and around the real ones.
    std::vector<std::int64_t> raws;
    for (std::int64_t r = 1; r <= 600; ++r) {
        raws.push_back(r);
    }
    for (const std::int64_t base : {1024, 2048, 3072, 3840, 7680, 11520}) {
        for (std::int64_t r = base - 3; r <= base + 3; ++r) {
            raws.push_back(r);
        }
    }
    for (const std::int64_t r : raws) {
        // The upper bound is the worst growth: two bytes for each raw byte, plus one for each of
        // up to three layers.
        for (std::int64_t e = 0; e <= 2 * r + 3; ++e) {
            ASSERT_EQ(CompressionPercent(e, r), LongDoublePercent(e, r)) << e << " of " << r;
        }
    }
    // Seeded random pairs over the whole domain, small quotients and large ones.
    std::mt19937_64 random(11520);
    std::uniform_int_distribution<std::int64_t> operand(1, std::int64_t{1} << 40);
    for (int i = 0; i < 200000; ++i) {
        // The random shift of 0 to 39 bits spreads the raw sizes over many magnitudes. It can
        // shift a small operand down to 0, which is no valid divisor, hence the lower bound of 1.
        const std::int64_t r = std::max<std::int64_t>(1, operand(random) >> (random() % 40));
        // Encoded sizes up to 1000 times the raw size keep the percent within an int.
        const std::int64_t e = std::uniform_int_distribution<std::int64_t>(
            0, std::min<std::int64_t>(std::int64_t{1} << 40, r * 1000))(random);
        ASSERT_EQ(CompressionPercent(e, r), LongDoublePercent(e, r)) << e << " of " << r;
    }
}
#endif

// In order: a marker with nothing after it, a run without its count, a run with count zero, and a
// lone marker after a complete run.
TEST(RleDecode, RefusesMalformedStreams) {
    for (const Bytes& stream :
         {Bytes{0x91}, Bytes{0x91, 0x05}, Bytes{0x00, 0x91, 0x05, 0x00}, Bytes{0x91, 0x05, 0x02, 0x91}}) {
        EXPECT_FALSE(DecodeRle(stream).has_value()) << stream.size() << " bytes";
    }
    // An empty stream is valid and yields an empty result, which is distinct from the refusal
    // above.
    EXPECT_EQ(DecodeRle(Bytes{}), Bytes{});
    EXPECT_EQ(DecodeRle(Bytes{0x91, 0x91, 0x01, 0x07, 0x91, 0x00, 0x03}),
              (Bytes{0x91, 0x07, 0x00, 0x00, 0x00}));
}

TEST(RleDecode, RoundTripsSeededRandomAndRunHeavyLayers) {
    std::mt19937 random(0x91);
    for (int round = 0; round < 200; ++round) {
        const std::size_t layerSize = 1 + random() % 1500;
        const std::size_t layerCount = 1 + random() % 3;
        Bytes layers;
        const bool runHeavy = round % 2 == 0;
        while (layers.size() < layerSize * layerCount) {
            // Run-heavy data: long runs of few values, the marker among them; otherwise noise.
            const std::uint8_t values[] = {0x00, 0xFF, 0x91, 0x55};
            const std::uint8_t value =
                runHeavy ? values[random() % 4] : static_cast<std::uint8_t>(random() % 256);
            const std::size_t length = runHeavy ? 1 + random() % 700 : 1;
            // Runs are laid without regard to layer ends, so many cross one and the encoder has to
            // break them there. The last run may overshoot the total, and the resize below cuts it
            // off.
            layers.insert(layers.end(), length, value);
        }
        layers.resize(layerSize * layerCount);
        const RleStream stream = EncodeLayers(layers, layerSize);
        ASSERT_EQ(stream.LayerEndOffsets.size(), layerCount);
        ASSERT_EQ(static_cast<std::size_t>(stream.LayerEndOffsets.back()), stream.Bytes.size());
        // The extra byte a layer is needed for odd sizes: 91 00 91 encodes to 3 + 1 + 3 = 7 bytes,
        // which is 2 * 3 + 1.
        ASSERT_LE(stream.Bytes.size(), 2 * layers.size() + layerCount);
        ASSERT_EQ(DecodeRle(stream.Bytes), layers) << "round " << round;
        // Each layer decodes on its own between its offsets.
        std::size_t begin = 0;
        for (std::size_t n = 0; n < layerCount; ++n) {
            const auto end = static_cast<std::size_t>(stream.LayerEndOffsets[n]);
            const auto layer = DecodeRle(std::span(stream.Bytes).subspan(begin, end - begin));
            ASSERT_TRUE(layer.has_value());
            ASSERT_TRUE(std::equal(layer->begin(), layer->end(),
                                   layers.begin() + static_cast<std::ptrdiff_t>(n * layerSize)));
            ASSERT_EQ(layer->size(), layerSize);
            begin = end;
        }
    }
}

} // namespace
} // namespace dithora
