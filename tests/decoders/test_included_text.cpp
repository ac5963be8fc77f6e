// The exported RLE text, as a user takes it: saved as a file or pasted from the clipboard, included
// into a small Z80 or 68000 program next to the decoder, assembled with GNU as and run. The program
// decodes each layer from its label (Layer1, Layer2, ...) into one buffer, which must then hold the
// plain layers.

#include "export/export_command.h"
#include "test_cases.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "z80_machine.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace dithora::test {
namespace {

namespace fs = std::filesystem;

// Single quotes make the shell take spaces and special characters in a path literally. The text
// must not hold a single quote itself, since that would end the quoting.
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// Runs a shell command in folder; on failure the returned text holds the command and its output.
std::string RunCommand(const fs::path& folder, const std::string& command) {
    const fs::path log = folder / "command.log";
    // The cd lets commands use bare file names, and the && stops them from running elsewhere if it
    // fails. Since the error redirection comes last, a command may carry its own > for standard
    // output. Each call overwrites the log of the one before.
    const std::string line =
        "cd " + Quoted(folder.string()) + " && " + command + " 2> " + Quoted(log.string());
    const int status = std::system(line.c_str());
    // std::system gives a wait status, not an exit code, so WIFEXITED has to be checked before
    // WEXITSTATUS. A command killed by a signal counts as failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return {};
    }
    // The number is the raw wait status: on Linux an exit code of 1 reads as 256.
    return command + " failed with status " + std::to_string(status) + ":\n" + ReadFile(log);
}

// Name ends up in the scratch folder's name as well as in the test trace, so it must be usable in
// a path.
struct TTextExport {
    std::string Name;
    std::string Text;
};

// The RLE text of both text targets, in one dialect.
std::vector<TTextExport> RleTexts(const TPicture& picture, int dialect) {
    const dithora::ExportPicture source{picture.Width, picture.Height, picture.ColorCount, true,
                                        picture.LevelData};
    std::vector<TTextExport> texts;
    for (const TExportTarget target : {TargetTextFile, TargetClipboard}) {
        // The division gives 0 for a picture narrower than 8 pixels, so it is raised to 1: width 5
        // gives 1, width 20 gives 2, width 240 gives 30.
        const ExportChoices choices{target, AsmDialectOf(dialect), std::max(1, picture.Width / 8)};
        texts.push_back({target == TargetTextFile ? "file" : "clipboard", BuildExport(source, choices).Data});
    }
    return texts;
}

// The fixture has no SetUp because the two tests need different tools, and each one checks for its
// own.
class IncludedText : public testing::TestWithParam<TPicture> {};

TEST_P(IncludedText, Z80ProgramDecodesTheLabelledLayers) {
    // A tool's path is an empty string when it wasn't found; the test is then skipped, not failed.
    if (std::string(DITHORA_Z80_AS).empty() || std::string(DITHORA_Z80_LD).empty() ||
        std::string(DITHORA_Z80_OBJCOPY).empty()) {
        GTEST_SKIP() << "z80-unknown-coff-as, -ld or -objcopy not found";
    }
#ifndef DITHORA_HAVE_Z80EX
    GTEST_SKIP() << "libz80ex not found";
#else
    const TPicture& picture = GetParam();
    const TExport exported = ExportLayers(picture);
    constexpr std::uint16_t output = 0x9000;
    // The decoded layers must end below the stack's area. The largest pictures, 240 x 128 in 8
    // levels, take 3 layers of 3840 bytes, so 11520 bytes from 0x9000 up to 0xBD00.
    ASSERT_LE(exported.Layers.size(), std::size_t{StackTop - StackUse - output});

    for (const TTextExport& text : RleTexts(picture, DialectZ80)) {
        SCOPED_TRACE(text.Name);
        // Picture, processor and text are all in the name, so tests running at the same time don't
        // share files.
        const ScratchFolder scratch("dithora-included-" + picture.Name + "-z80-" + text.Name);
        const fs::path& folder = scratch.Path;
        WriteFile(folder / "picture.asm", text.Text);
        std::ostringstream program;
        // The switch back to std::dec matters: the layer numbers and sizes below have no $ prefix,
        // and 1920 would otherwise be written as 780.
        program << "Output = $" << std::hex << output << std::dec << "\n"
                << "        ld      de,Output\n";
        // DE is loaded once, before the first call. Each call must leave it just past the bytes it
        // wrote, so that the layers end up one after the other. BC holds the size of the decoded
        // layer, not of its encoded form.
        for (int layer = 1; layer <= exported.LayerCount; ++layer) {
            program << "        ld      hl,Layer" << layer << "\n"
                    << "        ld      bc," << exported.LayerSize << "\n"
                    << "        call    RleDecode\n";
        }
        // The halt stands before the includes, otherwise the processor would run on into the
        // decoder's code.
        program << "        halt\n"
                << "        .include \"rle_decode.asm\"\n"
                << "        .include \"picture.asm\"\n";
        WriteFile(folder / "program.asm", program.str());

        // Assembling, linking and extracting each run only if the step before succeeded, so
        // failure holds the first error. The -I option finds the decoder, while picture.asm lies
        // in the working folder.
        std::string failure =
            RunCommand(folder, Quoted(DITHORA_Z80_AS) + " -I " + Quoted(DITHORA_Z80_DECODER_DIR) +
                                   " -o program.o program.asm");
        if (failure.empty()) {
            // The text is linked at address 0 because the machine runs the raw image from there.
            failure = RunCommand(folder, Quoted(DITHORA_Z80_LD) + " -Ttext=0 -o program.out program.o");
        }
        if (failure.empty()) {
            failure = RunCommand(folder, Quoted(DITHORA_Z80_OBJCOPY) + " -O binary program.out program.bin");
        }
        ASSERT_EQ(failure, "");

        const std::string image = ReadFile(folder / "program.bin");
        // Code and encoded text must end below Output, or decoding would overwrite the program
        // while it runs.
        ASSERT_LT(image.size(), std::size_t{output});
        TZ80Machine machine(std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()));
        // The cast loses nothing, as the size was checked against the room above Output.
        const auto total = static_cast<std::uint16_t>(exported.Layers.size());
        // The last argument grows with the output: 11520 bytes give 4,618,000.
        const TZ80Result result = machine.Run(0, output, total, 10000 + 400ULL * total);
        ASSERT_TRUE(result.Halted);
        EXPECT_TRUE(result.StrayWrites.empty());
        const std::vector<std::uint8_t> decoded(machine.Memory.begin() + output,
                                                machine.Memory.begin() + output + total);
        EXPECT_EQ(decoded, exported.Layers);
        fs::remove_all(folder);
        std::error_code ignored; // the parent stays while it holds another test's folder
        // fs::remove deletes a folder only if it is empty, and with an error code it reports a
        // refusal instead of throwing.
        fs::remove(folder.parent_path(), ignored);
    }
#endif
}

TEST_P(IncludedText, M68kProgramDecodesTheLabelledLayers) {
    if (std::string(DITHORA_M68K_AS).empty() || std::string(DITHORA_M68K_LD).empty()) {
        GTEST_SKIP() << "m68k-linux-gnu-as or -ld not found";
    }
    if (std::string(DITHORA_QEMU_M68K).empty()) {
        GTEST_SKIP() << "qemu-m68k not found";
    }
    const TPicture& picture = GetParam();
    const TExport exported = ExportLayers(picture);

    for (const TTextExport& text : RleTexts(picture, Dialect68k)) {
        SCOPED_TRACE(text.Name);
        const ScratchFolder scratch("dithora-included-" + picture.Name + "-m68k-" + text.Name);
        const fs::path& folder = scratch.Path;
        WriteFile(folder / "picture.asm", text.Text);
        std::ostringstream program;
        program << "        section .text\n"
                << "        xdef    _start\n"
                << "_start: lea     Output,a1\n";
        // As on the Z80, the output register A1 is set once and carried from call to call, while
        // A0 and D0 are set anew for each layer.
        for (int layer = 1; layer <= exported.LayerCount; ++layer) {
            program << "        lea     Layer" << layer << ",a0\n"
                    << "        move.w  #" << exported.LayerSize << ",d0\n"
                    << "        bsr     RleDecode\n";
        }
        // The length written is how far A1 has moved, not the expected size, so a decoder that
        // stops early or runs on gives a file of another length.
        program << "        move.l  a1,d3\n" // write(1, Output, A1 - Output)
                << "        move.l  #Output,d2\n"
                << "        sub.l   d2,d3\n"
                << "        moveq   #4,d0\n"
                << "        moveq   #1,d1\n"
                << "        trap    #0\n"
                << "        moveq   #1,d0\n" // exit(0)
                << "        moveq   #0,d1\n"
                << "        trap    #0\n"
                << "        include rle_decode.s\n"
                << "        include picture.asm\n"
                << "\n"
                << "        section .bss\n"
                << "Output: ds.b    " << exported.Layers.size() << "\n"
                << "        end\n";
        WriteFile(folder / "program.s", program.str());

        // The --mri option makes GNU as accept the Motorola forms used here, such as section, xdef
        // and ds.b.
        std::string failure =
            RunCommand(folder, Quoted(DITHORA_M68K_AS) + " --mri -m68000 -I " +
                                   Quoted(DITHORA_M68K_DECODER_DIR) + " -I . -o program.o program.s");
        if (failure.empty()) {
            // The linker takes _start as the entry point by default, which is why the program
            // exports it with xdef.
            failure = RunCommand(folder, Quoted(DITHORA_M68K_LD) + " -static -o program program.o");
        }
        if (failure.empty()) {
            // Standard output carries just the decoded bytes; qemu's messages go to the log.
            failure = RunCommand(folder, Quoted(DITHORA_QEMU_M68K) + " ./program > decoded.bin");
        }
        ASSERT_EQ(failure, "");

        const std::string decoded = ReadFile(folder / "decoded.bin");
        EXPECT_EQ(std::vector<std::uint8_t>(decoded.begin(), decoded.end()), exported.Layers);
        fs::remove_all(folder);
        std::error_code ignored; // the parent stays while it holds another test's folder
        fs::remove(folder.parent_path(), ignored);
    }
}

// The picture names become part of the test names, so they must be unique and keep to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pictures, IncludedText, testing::ValuesIn(DecoderPictures()), PictureName);

} // namespace
} // namespace dithora::test
