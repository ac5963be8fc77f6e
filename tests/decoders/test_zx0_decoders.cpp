// The ZX0 decoders on emulated CPUs against the program's own compressed layers: the Z80 routine
// on z80ex, one call a layer from where its stream starts; the 68000 routine inside the m68k test
// program under qemu-m68k. Both must produce the layers byte for byte and leave the source pointer
// on the next layer's stream, and the program's own decoder must agree with them.

#include "export/zx0.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "zx0_cases.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#ifdef DITHORA_HAVE_Z80EX
#include "z80_machine.h"
#endif

namespace dithora::test {
namespace {

// The layers' streams lie back to back, so a layer starts where the one before it ends: with ends
// 10 and 25, layer 1 starts at 10. A layer beyond the list makes at() throw.
std::size_t StreamStart(const Zx0Stream& stream, int layer) {
    return layer == 0
               ? 0
               : static_cast<std::size_t>(stream.LayerEndOffsets.at(static_cast<std::size_t>(layer - 1)));
}

class Zx0Layers : public testing::TestWithParam<TZx0Case> {
protected:
    // Runs before each test, so the program's decoder and both assembly routines are given the
    // output of the same compressor for the same case.
    void SetUp() override { Stream = CompressZx0Layers(GetParam().Layers, GetParam().LayerSize); }
    Zx0Stream Stream;
};

TEST_P(Zx0Layers, TheProgramsDecoderAgrees) {
    const TZx0Case& c = GetParam();
    // Checked first because the loop indexes LayerEndOffsets by layer.
    ASSERT_EQ(Stream.LayerEndOffsets.size(), static_cast<std::size_t>(c.LayerCount()));
    for (int layer = 0; layer < c.LayerCount(); ++layer) {
        const std::size_t start = StreamStart(Stream, layer);
        // The span runs on to the end of the whole stream and is not cut at this layer's end. The
        // decoder has to find the end by itself, and the count of bytes read is compared with the
        // recorded offset below.
        const std::optional<Zx0Decoded> decoded =
            DecodeZx0(std::span(Stream.Bytes).subspan(start), c.LayerSize);
        ASSERT_TRUE(decoded.has_value()) << "Layer" << layer + 1;
        EXPECT_TRUE(std::equal(decoded->Bytes.begin(), decoded->Bytes.end(),
                               c.Layers.begin() + static_cast<std::ptrdiff_t>(layer * c.LayerSize)))
            << "Layer" << layer + 1;
        EXPECT_EQ(start + decoded->StreamBytesRead,
                  static_cast<std::size_t>(Stream.LayerEndOffsets[static_cast<std::size_t>(layer)]));
    }
    // Never more than a few bytes over the layers: a literal block's length and the end marker.
    EXPECT_LE(Stream.Bytes.size(), c.Layers.size() + 6 * static_cast<std::size_t>(c.LayerCount()));
}

#ifdef DITHORA_HAVE_Z80EX

// The driver and decoder from 0, the stream from StreamBase, the layers from OutputBase.
constexpr std::uint16_t StreamBase = 0x1000;
// Leaves 0x8000 = 32768 bytes for the compressed stream, a limit the test asserts before loading
// it.
constexpr std::uint16_t OutputBase = 0x9000;
// A CALL takes 17 T-states and a HALT 4; they belong to the driver and are taken off so that the
// figure is the decoder's own.
constexpr std::uint64_t DriverTStates = 17 + 4;

TEST_P(Zx0Layers, Z80DecoderProducesTheLayers) {
    if (std::string(DITHORA_Z80_ZX0_HARNESS).empty()) {
        GTEST_SKIP() << "z80-unknown-coff-as, -ld or -objcopy not found: the Z80 decoder was not assembled";
    }
    const TZx0Case& c = GetParam();
    const std::vector<std::uint8_t> harness = ReadBytes(DITHORA_Z80_ZX0_HARNESS);
    ASSERT_FALSE(harness.empty());
    // Both limits must hold before anything is copied: a longer stream would run into the output
    // area, and longer layers into the stack.
    ASSERT_LE(Stream.Bytes.size(), std::size_t{OutputBase - StreamBase});
    ASSERT_LE(c.Layers.size(), std::size_t{StackTop - StackUse - OutputBase});

    TZ80Machine machine(harness);
    std::copy(Stream.Bytes.begin(), Stream.Bytes.end(), machine.Memory.begin() + StreamBase);
    // A known filler makes bytes the decoder skips stand out in the final comparison and lets the
    // byte after the last layer be checked.
    std::fill(machine.Memory.begin() + OutputBase, machine.Memory.begin() + StackTop - StackUse, 0x5A);
    std::uint64_t totalTStates = 0;
    for (int layer = 0; layer < c.LayerCount(); ++layer) {
        SCOPED_TRACE("Layer" + std::to_string(layer + 1));
        const auto size = static_cast<std::uint16_t>(c.LayerSize);
        const auto destination =
            static_cast<std::uint16_t>(OutputBase + static_cast<std::size_t>(layer) * size);
        const auto source = static_cast<std::uint16_t>(StreamBase + StreamStart(Stream, layer));
        // Far more than any stream needs: a literal costs about 60 T-states a byte, a copy less.
        TZ80Result result = machine.Run(source, destination, size, 2000 + 200ULL * size);
        // A run that used up its limit has no meaningful end state, so the registers are looked at
        // only after a halt.
        ASSERT_TRUE(result.Halted) << "the decoder did not return";
        result.TStates -= DriverTStates;
        totalTStates += result.TStates;
        EXPECT_EQ(result.HL, StreamBase + Stream.LayerEndOffsets[static_cast<std::size_t>(layer)])
            << "HL must rest on the next layer's first byte";
        EXPECT_EQ(result.DE, destination + size);
        EXPECT_EQ(result.SP, StackTop);
        // Two bytes for the return address and room for three pushed register pairs.
        EXPECT_LE(result.StackDepth, 2 + 6);
        // The index registers and the alternate set must come back unchanged. BC is not checked,
        // so the decoder may leave anything in it.
        EXPECT_EQ(result.IX, SentinelIX);
        EXPECT_EQ(result.IY, SentinelIY);
        EXPECT_EQ(result.AltAF, SentinelAF);
        EXPECT_EQ(result.AltBC, SentinelBC);
        EXPECT_EQ(result.AltDE, SentinelDE);
        EXPECT_EQ(result.AltHL, SentinelHL);
        EXPECT_TRUE(result.StrayWrites.empty()) << result.StrayWrites.size() << " writes outside the layer";
    }
    const std::vector<std::uint8_t> decoded(machine.Memory.begin() + OutputBase,
                                            machine.Memory.begin() + OutputBase +
                                                static_cast<std::ptrdiff_t>(c.Layers.size()));
    EXPECT_EQ(decoded, c.Layers);
    EXPECT_EQ(machine.Memory[OutputBase + c.Layers.size()], 0x5A) << "written past the last layer";
    // The speed is only reported; no expectation depends on it.
    const double perByte = static_cast<double>(totalTStates) / static_cast<double>(c.Layers.size());
    RecordProperty("TStatesPerByte", std::to_string(perByte));
    std::cout << c.Name << ": " << c.Layers.size() << " bytes from " << Stream.Bytes.size()
              << " stream bytes in " << totalTStates << " T-states, " << perByte << " a byte\n";
}

#endif

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// Most significant byte first, as the 68000 reads a long: 0x1234 becomes 00 00 12 34.
void AppendLong(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

TEST_P(Zx0Layers, M68kDecoderProducesTheLayers) {
    if (std::string(DITHORA_M68K_ZX0_RUNNER).empty()) {
        GTEST_SKIP() << "m68k-linux-gnu-as or -ld not found: the 68000 decoder was not assembled";
    }
    if (std::string(DITHORA_QEMU_M68K).empty()) {
        GTEST_SKIP() << "qemu-m68k not found: the 68000 decoder cannot run";
    }
    const TZx0Case& c = GetParam();
    std::vector<std::uint8_t> job;
    // The job is the layer size, the layer count, one end offset a layer, then the stream. With
    // two layers the stream starts after 4 + 4 + 8 = 16 bytes.
    AppendLong(job, static_cast<std::uint32_t>(c.LayerSize));
    AppendLong(job, static_cast<std::uint32_t>(c.LayerCount()));
    std::vector<std::uint8_t> expectedEnds;
    for (const std::int32_t end : Stream.LayerEndOffsets) {
        AppendLong(job, static_cast<std::uint32_t>(end));
        // Kept in the same byte form as the program's output, so the final source positions can be
        // compared as plain bytes.
        AppendLong(expectedEnds, static_cast<std::uint32_t>(end));
    }
    job.insert(job.end(), Stream.Bytes.begin(), Stream.Bytes.end());

    const ScratchFolder scratch("dithora-m68k-zx0");
    const std::filesystem::path input = scratch.Path / (c.Name + ".job");
    const std::filesystem::path output = scratch.Path / (c.Name + ".out");
    WriteFile(input, job);
    // Appended piece by piece: GCC 12 wrongly warns of overlap (-Wrestrict) for literal + string.
    std::string command = Quoted(DITHORA_QEMU_M68K);
    for (const auto& [separator, part] :
         {std::pair{" ", std::string(DITHORA_M68K_ZX0_RUNNER)}, std::pair{" < ", input.string()},
          std::pair{" > ", output.string()}}) {
        command += separator;
        command += Quoted(part);
    }
    const int status = std::system(command.c_str());
    // The exit code means something only if the shell ended normally, so WIFEXITED is tested
    // before WEXITSTATUS is read.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " ended with status " << status;

    const std::vector<std::uint8_t> result = ReadBytes(output);
    // The output is all the layers followed by one long a layer. The size has to be right before
    // the split below, or the iterator could point past the end.
    ASSERT_EQ(result.size(), c.Layers.size() + 4 * static_cast<std::size_t>(c.LayerCount()));
    const auto split = result.begin() + static_cast<std::ptrdiff_t>(c.Layers.size());
    EXPECT_EQ(std::vector<std::uint8_t>(result.begin(), split), c.Layers);
    EXPECT_EQ(std::vector<std::uint8_t>(split, result.end()), expectedEnds)
        << "A0 must rest on the next layer's first byte";
    // The files go first because remove deletes a directory only when it is empty. The error code
    // overload keeps a folder that cannot be removed from throwing and failing the test.
    std::filesystem::remove(input);
    std::filesystem::remove(output);
    std::error_code ignored;
    std::filesystem::remove(scratch.Path, ignored);
}

// Runs each case through each TEST_P of the fixture, so a new entry in Zx0Cases reaches all the
// decoders at once.
INSTANTIATE_TEST_SUITE_P(Layers, Zx0Layers, testing::ValuesIn(Zx0Cases()), Zx0CaseName);

} // namespace
} // namespace dithora::test
