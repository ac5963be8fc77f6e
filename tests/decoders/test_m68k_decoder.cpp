// The 68000 decoder inside a static Linux m68k program (m68k_runner.s) under qemu-m68k: the test
// writes a job (layer size, layer count, LayerEndOffsets, the stream) to the program's standard
// input and reads back the decoded layers and the offsets where the decoder left A0.

#include "test_cases.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace dithora::test {
namespace {

// Writes the highest byte first, the order in which the 68000 reads a long: 1920, or 0x780,
// becomes 00 00 07 80.
void AppendLong(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// A skip in SetUp keeps the test body from running, so the body can rely on both the runner and
// qemu being there.
class M68kDecoder : public testing::TestWithParam<TPicture> {
protected:
    void SetUp() override {
        if (std::string(DITHORA_M68K_RUNNER).empty()) {
            GTEST_SKIP() << "m68k-linux-gnu-as or -ld not found: the 68000 decoder was not assembled";
        }
        if (std::string(DITHORA_QEMU_M68K).empty()) {
            GTEST_SKIP() << "qemu-m68k not found: the 68000 decoder cannot run";
        }
    }
};

TEST_P(M68kDecoder, ProducesThePlainLayersFromTheRleExport) {
    const TPicture& picture = GetParam();
    const TExport exported = ExportLayers(picture);

    // The order is fixed by what the runner reads: two longs, one long per layer, then the stream.
    // With 3 layers the stream starts at byte 20.
    std::vector<std::uint8_t> job;
    AppendLong(job, static_cast<std::uint32_t>(exported.LayerSize));
    AppendLong(job, static_cast<std::uint32_t>(exported.LayerCount));
    for (const std::int32_t end : exported.Stream.LayerEndOffsets) {
        AppendLong(job, static_cast<std::uint32_t>(end));
    }
    job.insert(job.end(), exported.Stream.Bytes.begin(), exported.Stream.Bytes.end());

    const ScratchFolder scratch("dithora-m68k");
    const std::filesystem::path& folder = scratch.Path;
    // The scratch folder's name is the same for every picture, so the files carry the picture's
    // name to stay apart.
    const std::filesystem::path input = folder / (picture.Name + ".job");
    const std::filesystem::path output = folder / (picture.Name + ".out");
    WriteFile(input, job);

    const std::string command = Quoted(DITHORA_QEMU_M68K) + " " + Quoted(DITHORA_M68K_RUNNER) + " < " +
                                Quoted(input.string()) + " > " + Quoted(output.string());
    const int status = std::system(command.c_str());
    // Checked before reading the output, so a crash in the runner is reported as such and not as
    // wrong bytes.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " ended with status " << status;

    const std::vector<std::uint8_t> result = ReadBytes(output);
    // The layers come first, then one long per layer: two layers of 1920 bytes give 3840 + 8 =
    // 3848. The slices below rely on this size.
    ASSERT_EQ(result.size(), exported.Layers.size() + 4 * static_cast<std::size_t>(exported.LayerCount));

    const std::vector<std::uint8_t> decoded(
        result.begin(), result.begin() + static_cast<std::ptrdiff_t>(exported.Layers.size()));
    EXPECT_EQ(decoded, exported.Layers);

    // The expected offsets go through AppendLong too, so both sides are compared as the same
    // big-endian bytes and nothing has to be decoded.
    std::vector<std::uint8_t> expectedEnds;
    for (const std::int32_t end : exported.Stream.LayerEndOffsets) {
        AppendLong(expectedEnds, static_cast<std::uint32_t>(end));
    }
    const std::vector<std::uint8_t> ends(result.begin() + static_cast<std::ptrdiff_t>(exported.Layers.size()),
                                         result.end());
    EXPECT_EQ(ends, expectedEnds) << "A0 must rest on the next layer's first byte";

    std::filesystem::remove(input);
    std::filesystem::remove(output);
    std::error_code ignored; // the folder stays while another test of this process still uses it
    // Not remove_all, which would also delete the files of a test still running; a folder that
    // isn't empty is simply left.
    std::filesystem::remove(folder, ignored);
}

// One test per picture; a failure then names the picture in the test's own name.
INSTANTIATE_TEST_SUITE_P(Pictures, M68kDecoder, testing::ValuesIn(DecoderPictures()), PictureName);

} // namespace
} // namespace dithora::test
