#include "export/zx0.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <random>
#include <string>

namespace dithora {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes RandomBytes(std::size_t count, unsigned values, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<unsigned> value(0, values - 1);
    Bytes bytes(count);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(value(random));
    }
    return bytes;
}

void ExpectRoundTrip(const Bytes& data, const std::string& name) {
    const Bytes stream = CompressZx0(data);
    const std::optional<Zx0Decoded> decoded = DecodeZx0(stream, data.size());
    ASSERT_TRUE(decoded.has_value()) << name;
    EXPECT_EQ(decoded->Bytes, data) << name;
    EXPECT_EQ(decoded->StreamBytesRead, stream.size()) << name;
}

TEST(Zx0, RoundTrips) {
    struct Case {
        std::string Name;
        Bytes Data;
    };
    std::vector<Case> cases = {
        {"one byte", {0x41}},
        {"two bytes", {0x00, 0xFF}},
        {"all equal 3840", Bytes(3840, 0x00)},
        {"all 0xFF 6000", Bytes(6000, 0xFF)},
        {"random 3840", RandomBytes(3840, 256, 1)},
        {"random two values 3840", RandomBytes(3840, 2, 2)},
        {"random four values 1000", RandomBytes(1000, 4, 3)},
    };
    // A block, noise, then the block again: one long match from far back, at offsets around the
    // limits of the offset's high part and past the largest offset.
    for (const std::size_t distance : {127, 128, 129, 255, 256, 4000, 16384, 32640, 32641, 40000}) {
        Bytes data = RandomBytes(distance, 256, static_cast<std::uint32_t>(distance));
        data.insert(data.end(), data.begin(), data.begin() + 100);
        cases.push_back({"match at distance " + std::to_string(distance), data});
    }
    // Two patterns interleaved: copies from the last offset between single literals.
    Bytes interleaved;
    const Bytes pattern = RandomBytes(64, 256, 6);
    for (int repeat = 0; repeat < 30; ++repeat) {
        interleaved.insert(interleaved.end(), pattern.begin(), pattern.end());
        interleaved.push_back(static_cast<std::uint8_t>(repeat * 37));
    }
    cases.push_back({"repeated offsets", interleaved});
    for (const Case& c : cases) {
        ExpectRoundTrip(c.Data, c.Name);
    }
}

TEST(Zx0, EmptyInputGivesAnEmptyStream) {
    EXPECT_TRUE(CompressZx0({}).empty());
    const std::optional<Zx0Decoded> decoded = DecodeZx0({}, 0);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->Bytes.empty());
    EXPECT_EQ(decoded->StreamBytesRead, 0U);
    EXPECT_THROW(CompressZx0(Bytes(Zx0MaxInput + 1, 0)), std::invalid_argument);
}

// Streams worked out by hand from the format, bit by bit.
TEST(Zx0, HandWorkedStreams) {
    struct Case {
        const char* Name;
        Bytes Data;
        Bytes Stream;
    };
    const Case cases[] = {
        // gamma(1) = 1 | 0x41 | end: 1, gamma'(256) = (0 1) x 8, 1.
        // Bit byte 1 1 010101, then 01010101, then 011 and padding.
        {"one literal", {0x41}, {0xD5, 0x41, 0x55, 0x60}},
        // Literals gamma(1), 0x00; a copy from the start offset 1: 0, gamma(3) = 0 1 1; end.
        // Bits 1 0011 1 01 | 01010101 | 0101011 and padding.
        {"copy from the start offset", {0, 0, 0, 0}, {0x9D, 0x00, 0x55, 0x56}},
        // Literals gamma(2) = 0 0 1, A, B; new offset 2: 1, gamma'(1) = 1, byte (127 - 1) << 1 =
        // 0xFC whose bit 0 starts gamma(4 - 1) = 0 1 1; end.
        {"new offset", {'A', 'B', 'A', 'B', 'A', 'B'}, {0x3F, 'A', 'B', 0xFC, 0x55, 0x55, 0x80}},
        // Literals A B; new offset 2 for 2 bytes (gamma(1) = 1 in the offset byte: 0xFD); literal
        // C (0, gamma(1)); copy from the last offset 2 for 2 bytes (0, gamma(2) = 0 0 1); end.
        {"last offset after literals",
         {'A', 'B', 'A', 'B', 'C', 'B', 'C'},
         {0x3A, 'A', 'B', 0xFD, 'C', 0x35, 0x55, 0x58}},
    };
    for (const Case& c : cases) {
        const std::optional<Zx0Decoded> decoded = DecodeZx0(c.Stream, c.Data.size());
        ASSERT_TRUE(decoded.has_value()) << c.Name;
        EXPECT_EQ(decoded->Bytes, c.Data) << c.Name;
        EXPECT_EQ(decoded->StreamBytesRead, c.Stream.size()) << c.Name;
        EXPECT_EQ(CompressZx0(c.Data), c.Stream) << c.Name;
    }
}

// An exhaustive search over every parse of small inputs, by position, last offset and whether the
// last block was literals: the size the compressor must reach.
std::size_t SmallestStreamSize(const Bytes& data) {
    const std::size_t n = data.size();
    constexpr int Unreached = std::numeric_limits<int>::max() / 2;
    auto gamma = [](std::size_t value) { return 2 * static_cast<int>(std::bit_width(value)) - 1; };
    // bits[position][offset][after literals]
    std::vector<std::vector<std::array<int, 2>>> bits(
        n + 1, std::vector<std::array<int, 2>>(n + 1, {Unreached, Unreached}));
    for (std::size_t k = 1; k <= n; ++k) {
        bits[k][1][1] = gamma(k) + 8 * static_cast<int>(k);
    }
    auto matches = [&](std::size_t at, std::size_t offset, std::size_t length) {
        if (offset > at) {
            return false;
        }
        for (std::size_t t = 0; t < length; ++t) {
            if (data[at + t] != data[at + t - offset]) {
                return false;
            }
        }
        return true;
    };
    for (std::size_t at = 1; at < n; ++at) {
        for (std::size_t offset = 1; offset <= n; ++offset) {
            for (int afterLiterals = 0; afterLiterals < 2; ++afterLiterals) {
                const int cost = bits[at][offset][static_cast<std::size_t>(afterLiterals)];
                if (cost >= Unreached) {
                    continue;
                }
                for (std::size_t k = 1; at + k <= n; ++k) {
                    int& next = bits[at + k][offset][afterLiterals ? 0 : 1];
                    if (afterLiterals) {
                        if (matches(at, offset, k)) {
                            next = std::min(next, cost + 1 + gamma(k));
                        }
                    } else {
                        next = std::min(next, cost + 1 + gamma(k) + 8 * static_cast<int>(k));
                    }
                    for (std::size_t fresh = 1; k >= 2 && fresh <= at; ++fresh) {
                        if (matches(at, fresh, k)) {
                            int& copy = bits[at + k][fresh][0];
                            copy =
                                std::min(copy, cost + 1 + gamma(((fresh - 1) >> 7) + 1) + 7 + gamma(k - 1));
                        }
                    }
                }
            }
        }
    }
    int best = Unreached;
    for (std::size_t offset = 1; offset <= n; ++offset) {
        best = std::min({best, bits[n][offset][0], bits[n][offset][1]});
    }
    return static_cast<std::size_t>(best + 1 + gamma(256) + 7) / 8;
}

TEST(Zx0, ReachesTheSmallestSizeOnSmallInputs) {
    std::uint32_t seed = 100;
    // Two values make matches at many offsets at once, where states are pruned most.
    for (const auto& [values, trials] : {std::pair{2U, 30}, std::pair{3U, 10}, std::pair{16U, 6}}) {
        for (std::size_t size = 1; size <= 28; ++size) {
            for (int trial = 0; trial < trials; ++trial) {
                const Bytes data = RandomBytes(size, values, seed++);
                const Bytes stream = CompressZx0(data);
                EXPECT_EQ(stream.size(), SmallestStreamSize(data))
                    << "values " << values << ", size " << size << ", seed " << seed - 1;
                ExpectRoundTrip(data, "small input, seed " + std::to_string(seed - 1));
            }
        }
    }
}

TEST(Zx0, CompressesLayersEachOnTheirOwn) {
    Bytes layers(1024, 0x00);
    const Bytes second = RandomBytes(1024, 256, 7);
    layers.insert(layers.end(), second.begin(), second.end());
    const Zx0Stream stream = CompressZx0Layers(layers, 1024);
    ASSERT_EQ(stream.LayerEndOffsets.size(), 2U);
    const auto firstEnd = static_cast<std::size_t>(stream.LayerEndOffsets[0]);
    EXPECT_EQ(std::span(stream.Bytes).first(firstEnd).size(), CompressZx0(Bytes(1024, 0x00)).size());
    const std::optional<Zx0Decoded> first = DecodeZx0(stream.Bytes, 1024);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->StreamBytesRead, firstEnd);
    const std::optional<Zx0Decoded> next = DecodeZx0(std::span(stream.Bytes).subspan(firstEnd), 1024);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->Bytes, second);
    EXPECT_EQ(firstEnd + next->StreamBytesRead, stream.Bytes.size());
}

TEST(Zx0Decode, RejectsMalformedStreams) {
    const Bytes data = RandomBytes(500, 4, 8);
    const Bytes stream = CompressZx0(data);
    // Every cut short stream is rejected.
    for (std::size_t size = 0; size < stream.size(); ++size) {
        EXPECT_FALSE(DecodeZx0(std::span(stream).first(size), data.size()).has_value()) << "cut at " << size;
    }
    // The right stream with a wrong size.
    EXPECT_FALSE(DecodeZx0(stream, data.size() - 1).has_value());
    EXPECT_FALSE(DecodeZx0(stream, data.size() + 1).has_value());

    struct Case {
        const char* Name;
        Bytes Stream;
        std::size_t Size;
    };
    const Case cases[] = {
        // Literal A, then a new offset 2 with only one byte produced.
        {"copy from before the start", {0xE0, 'A', 0xFD, 0xAA, 0xAA, 0xAA}, 3},
        // Literal A, then a copy from the last offset for 3 bytes (0, gamma(3)) where 2 are left.
        {"copy past the end", {0x98, 'A', 0xD5, 0x55, 0x60}, 3},
        // A literal length of 4 or more for a 2-byte layer.
        {"literal length past the end", {0x00, 0x00, 0x01}, 2},
        // Literal A, then a new offset whose high part goes on past eight value bits.
        {"offset high part beyond 256", {0xD5, 'A', 0x55, 0x55}, 1},
        {"empty stream", {}, 1},
        // Literal A, then the end marker before the second byte.
        {"end before the size", {0xD5, 'A', 0x55, 0x60}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(DecodeZx0(c.Stream, c.Size).has_value()) << c.Name;
    }
}

// Random bytes as a stream: whatever comes back has exactly the size asked for, and nothing is
// read or written out of bounds (the sanitizer builds check that).
TEST(Zx0Decode, SurvivesGarbage) {
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        const Bytes garbage = RandomBytes(1 + seed % 40, 256, seed);
        const std::size_t size = 1 + seed % 64;
        const std::optional<Zx0Decoded> decoded = DecodeZx0(garbage, size);
        if (decoded) {
            EXPECT_EQ(decoded->Bytes.size(), size);
            EXPECT_LE(decoded->StreamBytesRead, garbage.size());
        }
    }
}

} // namespace
} // namespace dithora
