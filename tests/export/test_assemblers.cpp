// The exported text, fed to real assemblers as it is, must give the very bytes of the binary export:
// Z80 text through GNU as for Z80, 68k text through GNU as for m68k in MRI mode (without --mri it
// reads "$ff" as a symbol name).
#include "export_fixture.h"

#include <cstdlib>
#include <map>
#include <sstream>

namespace dithora {
namespace {

using test::Choices;
using test::Mixed;
using test::Picture;
using test::ReadFile;
using test::ScratchFolder;
using test::WriteFile;

bool HaveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct Assembler {
    const char* Name;
    int Dialect;
    std::string As;      // assembles x.asm into x.o
    std::string Objcopy; // the object's data as a flat binary
    std::string Nm;      // lists the object's symbols
    // A line that makes a symbol show in the object's symbol table: GNU as for Z80 (COFF) leaves local
    // absolute symbols out of it, so the test declares them global; ELF keeps them.
    std::string GlobalPrefix;
};

void PrintTo(const Assembler& assembler, std::ostream* out) {
    *out << assembler.Name;
}

Picture Sample() {
    // 100 x 50 at 8 levels: runs of 255 and more in the white top, literals in the noise, and a lone
    // 0x91 in Layer1 (levels 1 0 0 1 0 0 0 1 at the start of row 20).
    Picture picture = Mixed(100, 50, 8, 11);
    const std::uint8_t marker[] = {1, 0, 0, 1, 0, 0, 0, 1};
    std::copy(std::begin(marker), std::end(marker), picture.Levels.begin() + 20 * 100);
    return picture;
}

class RealAssembler : public ::testing::TestWithParam<Assembler> {};

TEST_P(RealAssembler, TextAssemblesToTheBinaryExport) {
    const Assembler& assembler = GetParam();
    for (const std::string& tool : {assembler.As.substr(0, assembler.As.find(' ')),
                                    assembler.Objcopy.substr(0, assembler.Objcopy.find(' '))}) {
        if (!HaveTool(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    ScratchFolder folder;
    const Picture picture = Sample();
    for (const bool rle : {false, true}) {
        const ExportProduct text =
            BuildExport(picture.View(rle), Choices(TargetTextFile, assembler.Dialect, picture.Width / 8));
        const ExportProduct binary =
            BuildExport(picture.View(rle), Choices(TargetBinaryFile, assembler.Dialect, picture.Width / 8));
        if (rle) {
            ASSERT_NE(binary.Data.find("\x91\x00\xff"), std::string::npos);
            ASSERT_NE(binary.Data.find("\x91\x91\x01"), std::string::npos);
        }
        WriteFile(folder.Path / "x.asm", text.Data);
        const std::string in = "cd '" + folder.Path.string() + "' && ";
        ASSERT_EQ(std::system((in + assembler.As + " -o x.o x.asm 2>x.err").c_str()), 0)
            << ReadFile(folder.Path / "x.err");
        const std::string messages = ReadFile(folder.Path / "x.err");
        EXPECT_EQ(messages.find("rror"), std::string::npos) << messages;
        ASSERT_EQ(std::system((in + assembler.Objcopy + " x.o x.bin").c_str()), 0);
        EXPECT_EQ(ReadFile(folder.Path / "x.bin"), binary.Data)
            << assembler.Name << (rle ? " RLE" : " plain");
        if (!messages.empty()) {
            std::cout << assembler.Name << (rle ? " RLE" : " plain") << " says:\n" << messages;
        }
    }
}

TEST_P(RealAssembler, SymbolsAndEquatesHaveTheirValues) {
    const Assembler& assembler = GetParam();
    const std::string nm = assembler.Nm.substr(0, assembler.Nm.find(' '));
    for (const std::string& tool : {assembler.As.substr(0, assembler.As.find(' ')), nm}) {
        if (!HaveTool(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    ScratchFolder folder;
    const Picture picture = Sample();
    for (const bool rle : {false, true}) {
        DataChoices data;
        data.Symbol = "pic";
        data.FinalNewline = true;
        data.Layout.RowPad = true; // 100 wide: 13 bytes a row, 650 a layer
        const ExportProduct text =
            BuildExport(picture.View(rle), Choices(TargetTextFile, assembler.Dialect, 12), data);
        std::map<std::string, long> expected = {
            {"pic_width", 100}, {"pic_height", 50}, {"pic_levels", 8}, {"pic_layer_size", 650}};
        if (rle) {
            ASSERT_EQ(text.LayerEndOffsets.size(), 3U);
            for (int n = 1; n <= 3; ++n) {
                expected["pic_layer" + std::to_string(n) + "_end"] =
                    text.LayerEndOffsets[static_cast<std::size_t>(n - 1)];
            }
        }
        std::string source;
        for (const auto& [name, value] : expected) {
            source += assembler.GlobalPrefix.empty() ? "" : assembler.GlobalPrefix + name + "\n";
        }
        for (const char* label : {"pic_layer1", "pic_layer2", "pic_layer3"}) {
            source += assembler.GlobalPrefix.empty() ? "" : assembler.GlobalPrefix + label + "\n";
        }
        WriteFile(folder.Path / "x.asm", source + text.Data);
        const std::string in = "cd '" + folder.Path.string() + "' && ";
        ASSERT_EQ(std::system((in + assembler.As + " -o x.o x.asm 2>x.err").c_str()), 0)
            << ReadFile(folder.Path / "x.err");
        // With the final line break GNU as has nothing to warn about.
        EXPECT_EQ(ReadFile(folder.Path / "x.err"), "");
        ASSERT_EQ(std::system((in + assembler.Nm + " x.o >x.sym").c_str()), 0);
        std::map<std::string, long> found;
        std::istringstream symbols(ReadFile(folder.Path / "x.sym"));
        std::string address, type, symbol;
        while (symbols >> address >> type >> symbol) {
            found[symbol] = std::stol(address, nullptr, 16);
        }
        for (const auto& [name, value] : expected) {
            EXPECT_EQ(found[name], value) << assembler.Name << " " << name << (rle ? " RLE" : "");
        }
        // The labels: Layer1 at 0, each next layer where the previous one ends.
        const long size2 = rle ? expected["pic_layer1_end"] : 650;
        const long size3 = rle ? expected["pic_layer2_end"] : 1300;
        EXPECT_EQ(found["pic_layer1"], 0);
        EXPECT_EQ(found["pic_layer2"], size2);
        EXPECT_EQ(found["pic_layer3"], size3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Export, RealAssembler,
    ::testing::Values(Assembler{"Z80", DialectZ80, "z80-unknown-coff-as",
                                "z80-unknown-coff-objcopy -O binary", "z80-unknown-coff-nm", " .globl "},
                      Assembler{"M68k", Dialect68k, "m68k-linux-gnu-as --mri",
                                "m68k-linux-gnu-objcopy -O binary -j .text", "m68k-linux-gnu-nm", ""}),
    [](const ::testing::TestParamInfo<Assembler>& param) { return std::string(param.param.Name); });

} // namespace
} // namespace dithora
