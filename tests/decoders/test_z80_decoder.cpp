// The Z80 decoder, assembled into a small driver (CALL RleDecode; HALT) and run on z80ex over 64 KiB
// of memory, one call a layer, started where the layer begins by LayerEndOffsets.

#include "test_cases.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include "z80_machine.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <vector>

namespace dithora::test {
namespace {

#ifdef DITHORA_HAVE_Z80EX

// Memory map of one run: the driver and decoder from 0, the whole stream from StreamBase, the
// decoded layers from OutputBase, the stack below StackTop.
constexpr std::uint16_t StreamBase = 0x1000;
constexpr std::uint16_t OutputBase = 0x9000;
// The CALL that enters the decoder and the HALT it returns to belong to the driver.
constexpr std::uint64_t DriverTStates = 17 + 4;

// Runs the driver: CALL RleDecode with these registers, then HALT.
TZ80Result CallDecoder(TZ80Machine& machine, std::uint16_t hl, std::uint16_t de, std::uint16_t bc) {
    // Far more than the slowest stream needs (a marker alternating with a literal costs under 120
    // T-states a byte).
    TZ80Result result = machine.Run(hl, de, bc, 1000 + 400ULL * bc);
    result.TStates -= DriverTStates;
    return result;
}

std::vector<std::uint8_t> ReadHarness() {
    return ReadBytes(DITHORA_Z80_HARNESS);
}

// The decoder's timing as its header states it: 30 T-states to enter and leave, 40 a literal, a run
// of c bytes 158 + 21 x c (189 for c = 1), one less when subtracting c from C borrows from B.
std::uint64_t DocumentedTStates(std::span<const std::uint8_t> layerStream, std::uint16_t layerSize) {
    if (layerSize == 0) {
        return 19;
    }
    std::uint64_t tStates = 30;
    std::uint16_t left = layerSize;
    for (std::size_t i = 0; i < layerStream.size();) {
        if (layerStream[i] != RleMarker) {
            tStates += 40;
            --left;
            ++i;
            continue;
        }
        const std::uint8_t count = layerStream[i + 2];
        tStates += count == 1 ? 189 : 158 + 21ULL * count;
        tStates -= (left & 0xFF) < count ? 1 : 0;
        left = static_cast<std::uint16_t>(left - count);
        i += 3;
    }
    return tStates;
}

class Z80Decoder : public testing::TestWithParam<TPicture> {
protected:
    void SetUp() override {
        if (std::string(DITHORA_Z80_HARNESS).empty()) {
            GTEST_SKIP()
                << "z80-unknown-coff-as, -ld or -objcopy not found: the Z80 decoder was not assembled";
        }
        Harness = ReadHarness();
        ASSERT_FALSE(Harness.empty()) << "cannot read " << DITHORA_Z80_HARNESS;
        ASSERT_LT(Harness.size(), StreamBase);
    }
    std::vector<std::uint8_t> Harness;
};

TEST_P(Z80Decoder, ProducesThePlainLayersFromTheRleExport) {
    const TPicture& picture = GetParam();
    const TExport exported = ExportLayers(picture);
    const std::vector<std::uint8_t>& stream = exported.Stream.Bytes;
    ASSERT_LE(stream.size(), std::size_t{OutputBase - StreamBase});
    ASSERT_LE(exported.Layers.size(), std::size_t{StackTop - StackUse - OutputBase});

    TZ80Machine machine(Harness);
    std::copy(stream.begin(), stream.end(), machine.Memory.begin() + StreamBase);
    // A pattern no layer byte is compared against, so a byte the decoder never writes shows.
    std::fill(machine.Memory.begin() + OutputBase, machine.Memory.begin() + StackTop - StackUse, 0x5A);

    std::uint64_t totalTStates = 0;
    for (int layer = 0; layer < exported.LayerCount; ++layer) {
        SCOPED_TRACE("Layer" + std::to_string(layer + 1));
        const std::size_t start = LayerStart(exported.Stream, layer);
        const std::size_t end =
            static_cast<std::size_t>(exported.Stream.LayerEndOffsets[static_cast<std::size_t>(layer)]);
        const auto size = static_cast<std::uint16_t>(exported.LayerSize);
        const auto destination =
            static_cast<std::uint16_t>(OutputBase + static_cast<std::size_t>(layer) * size);

        const TZ80Result result =
            CallDecoder(machine, static_cast<std::uint16_t>(StreamBase + start), destination, size);
        ASSERT_TRUE(result.Halted) << "the decoder did not return";

        EXPECT_EQ(result.HL, StreamBase + end) << "HL must rest on the next layer's first byte";
        EXPECT_EQ(result.DE, destination + size);
        EXPECT_EQ(result.BC, 0);
        EXPECT_EQ(result.SP, StackTop);
        EXPECT_LE(result.StackDepth, 2 + 4) << "the return address and two pushes";
        EXPECT_EQ(result.IX, SentinelIX);
        EXPECT_EQ(result.IY, SentinelIY);
        EXPECT_EQ(result.AltAF, SentinelAF);
        EXPECT_EQ(result.AltBC, SentinelBC);
        EXPECT_EQ(result.AltDE, SentinelDE);
        EXPECT_EQ(result.AltHL, SentinelHL);
        EXPECT_TRUE(result.StrayWrites.empty())
            << result.StrayWrites.size() << " writes outside the layer, first at "
            << (result.StrayWrites.empty() ? 0 : result.StrayWrites[0]);
        EXPECT_EQ(result.TStates, DocumentedTStates(std::span(stream).subspan(start, end - start), size));
        totalTStates += result.TStates;
    }

    const std::vector<std::uint8_t> decoded(machine.Memory.begin() + OutputBase,
                                            machine.Memory.begin() + OutputBase +
                                                static_cast<std::ptrdiff_t>(exported.Layers.size()));
    EXPECT_EQ(decoded, exported.Layers);
    EXPECT_EQ(machine.Memory[OutputBase + exported.Layers.size()], 0x5A) << "written past the last layer";

    const double perByte = static_cast<double>(totalTStates) / static_cast<double>(exported.Layers.size());
    RecordProperty("TStatesPerByte", std::to_string(perByte));
    std::cout << picture.Name << ": " << exported.Layers.size() << " bytes from " << stream.size()
              << " stream bytes in " << totalTStates << " T-states, " << perByte << " a byte\n";
}

INSTANTIATE_TEST_SUITE_P(Pictures, Z80Decoder, testing::ValuesIn(DecoderPictures()), PictureName);

// A zero-size layer returns at once and touches nothing.
TEST(Z80DecoderEdges, ZeroSizeLayerReturnsAtOnce) {
    if (std::string(DITHORA_Z80_HARNESS).empty()) {
        GTEST_SKIP() << "the Z80 decoder was not assembled";
    }
    TZ80Machine machine(ReadHarness());
    machine.Memory[StreamBase] = 0x42;
    const TZ80Result result = CallDecoder(machine, StreamBase, OutputBase, 0);
    EXPECT_EQ(result.HL, StreamBase);
    EXPECT_EQ(result.DE, OutputBase);
    EXPECT_EQ(result.TStates, DocumentedTStates({}, 0));
    EXPECT_TRUE(result.StrayWrites.empty());
}

#else

TEST(Z80Decoder, NeedsZ80ex) {
    GTEST_SKIP() << "libz80ex not found: the Z80 decoder tests do not run";
}

#endif

} // namespace
} // namespace dithora::test
