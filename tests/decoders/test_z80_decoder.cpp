// The Z80 decoder, assembled into a small driver (CALL RleDecode; HALT) and run on z80ex over 64 KiB
// of memory, one call a layer, started where the layer begins by LayerEndOffsets.

#include "test_cases.h"

#include <gtest/gtest.h>

#ifdef DITHORA_HAVE_Z80EX
#include <z80ex.h>
#endif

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
constexpr std::uint16_t StackTop = 0xFFF0;
// The CALL that enters the decoder and the HALT it returns to belong to the driver.
constexpr std::uint64_t DriverTStates = 17 + 4;
// The return address and the decoder's two pushes.
constexpr std::uint16_t StackUse = 6;

struct TCallResult {
    std::uint16_t HL, DE, BC, SP, IX, IY, AltAF, AltBC, AltDE, AltHL;
    std::uint64_t TStates;
    std::vector<std::uint16_t> StrayWrites;
};

class TZ80Machine {
public:
    explicit TZ80Machine(std::span<const std::uint8_t> image) {
        std::copy(image.begin(), image.end(), Memory.begin());
        Cpu = z80ex_create(&ReadMemory, this, &WriteMemory, this, &ReadPort, nullptr, &WritePort, nullptr,
                           &ReadInterruptVector, nullptr);
    }
    ~TZ80Machine() { z80ex_destroy(Cpu); }
    TZ80Machine(const TZ80Machine&) = delete;
    TZ80Machine& operator=(const TZ80Machine&) = delete;

    // Runs the driver with these registers until it halts. Writes outside [de, de + bc) and the
    // stack are reported as stray.
    TCallResult Call(std::uint16_t hl, std::uint16_t de, std::uint16_t bc) {
        z80ex_reset(Cpu);
        z80ex_set_reg(Cpu, regPC, 0);
        z80ex_set_reg(Cpu, regSP, StackTop);
        z80ex_set_reg(Cpu, regHL, hl);
        z80ex_set_reg(Cpu, regDE, de);
        z80ex_set_reg(Cpu, regBC, bc);
        // Registers the decoder promises to leave alone.
        z80ex_set_reg(Cpu, regIX, 0x1357);
        z80ex_set_reg(Cpu, regIY, 0x2468);
        z80ex_set_reg(Cpu, regAF_, 0x1122);
        z80ex_set_reg(Cpu, regBC_, 0x3344);
        z80ex_set_reg(Cpu, regDE_, 0x5566);
        z80ex_set_reg(Cpu, regHL_, 0x7788);
        AllowedStart = de;
        AllowedEnd = static_cast<std::uint32_t>(de) + bc;
        StrayWrites.clear();

        // Far more than the slowest stream needs (a marker alternating with a literal costs under
        // 230 T-states a byte).
        const std::uint64_t budget = 1000 + 400ULL * bc;
        std::uint64_t tStates = 0;
        while (!z80ex_doing_halt(Cpu) && tStates < budget) {
            tStates += static_cast<std::uint64_t>(z80ex_step(Cpu));
        }
        return {z80ex_get_reg(Cpu, regHL),  z80ex_get_reg(Cpu, regDE),  z80ex_get_reg(Cpu, regBC),
                z80ex_get_reg(Cpu, regSP),  z80ex_get_reg(Cpu, regIX),  z80ex_get_reg(Cpu, regIY),
                z80ex_get_reg(Cpu, regAF_), z80ex_get_reg(Cpu, regBC_), z80ex_get_reg(Cpu, regDE_),
                z80ex_get_reg(Cpu, regHL_), tStates - DriverTStates,    StrayWrites};
    }

    std::array<std::uint8_t, 0x10000> Memory{};

private:
    static Z80EX_BYTE ReadMemory(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* self) {
        return static_cast<TZ80Machine*>(self)->Memory[address];
    }
    static void WriteMemory(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* self) {
        auto& machine = *static_cast<TZ80Machine*>(self);
        const bool inOutput = address >= machine.AllowedStart && address < machine.AllowedEnd;
        const bool inStack = address >= StackTop - StackUse && address < StackTop;
        if (!inOutput && !inStack) {
            machine.StrayWrites.push_back(address);
        }
        machine.Memory[address] = value;
    }
    static Z80EX_BYTE ReadPort(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
    static void WritePort(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
    static Z80EX_BYTE ReadInterruptVector(Z80EX_CONTEXT*, void*) { return 0xFF; }

    Z80EX_CONTEXT* Cpu;
    std::uint32_t AllowedStart = 0;
    std::uint32_t AllowedEnd = 0;
    std::vector<std::uint16_t> StrayWrites;
};

std::vector<std::uint8_t> ReadHarness() {
    std::ifstream file(DITHORA_Z80_HARNESS, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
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
    const TExport exported = ExportPicture(picture);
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

        const TCallResult result =
            machine.Call(static_cast<std::uint16_t>(StreamBase + start), destination, size);

        EXPECT_EQ(result.HL, StreamBase + end) << "HL must rest on the next layer's first byte";
        EXPECT_EQ(result.DE, destination + size);
        EXPECT_EQ(result.BC, 0);
        EXPECT_EQ(result.SP, StackTop) << "the driver did not halt after the decoder returned";
        EXPECT_EQ(result.IX, 0x1357);
        EXPECT_EQ(result.IY, 0x2468);
        EXPECT_EQ(result.AltAF, 0x1122);
        EXPECT_EQ(result.AltBC, 0x3344);
        EXPECT_EQ(result.AltDE, 0x5566);
        EXPECT_EQ(result.AltHL, 0x7788);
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
    const TCallResult result = machine.Call(StreamBase, OutputBase, 0);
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
