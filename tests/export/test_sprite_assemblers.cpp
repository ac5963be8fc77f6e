// Sprite text fed to real assemblers and compilers: GNU as for the Z80 and for the 68000 (MRI mode),
// linked at address 0, must give labels, table entries and equates of the values the layout says,
// with each table entry pointing at its cell's bytes; the C source must compile with gcc and with
// SDCC for the Z80, and a gcc program reading it through its table must find the same bytes.

#include "export/sprite_export.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

namespace dithora {
namespace {

using test::ReadFile;
using test::ScratchFolder;
using test::WriteFile;

// The shell's own lookup exits with 0 when the tool is found; its output is discarded so that only
// the status counts.
bool HaveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Five 16 x 3 masked sprites at 4 levels (sprite size 18, odd row counts), the fourth a copy of the
// second: a map of 5 x 1 with four tiles.
SpriteSheetData Sheet(PlaneInterleave interleave) {
    SpriteSheetData sheet;
    sheet.Width = 16;
    sheet.Height = 3;
    sheet.ColorCount = 4;
    sheet.MapWidth = 5;
    sheet.MapHeight = 1;
    // Three planes, the mask and two layers, each of 2 bytes a row over 3 rows, make the 18 bytes
    // of a sprite.
    sheet.Layout = {{MaskPlane, 1, 2}, interleave, MaskPolarity::Transparent, BitOrder::MsbFirst, {}, {}};
    for (int n = 0; n < 5; ++n) {
        std::vector<std::uint8_t> bytes(18);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Sprite 3 takes the seed of sprite 1 and so becomes its copy. The others start at 0,
            // 37, 74 and 148 and differ at every index, so a table entry that points at the wrong
            // sprite shows at its first byte. Sums above 255 wrap in the cast.
            bytes[i] = static_cast<std::uint8_t>((n == 3 ? 1 : n) * 37 + static_cast<int>(i) * 11);
        }
        sheet.Sprites.push_back(bytes);
    }
    return sheet;
}

// One assembler toolchain: the commands with their options, and how its table entries are stored.
// PointerBytes and BigEndian must match what the dialect's table directive emits, since the test
// decodes the entries from the raw image with them.
struct Tools {
    const char* Name;
    TAsmDialect Dialect;
    std::string As;
    std::string Ld;
    std::string Objcopy;
    std::string Nm;
    std::string GlobalPrefix; // COFF leaves local absolute symbols out of the symbol table
    int PointerBytes;
    bool BigEndian;
};

class SpriteAssembler : public ::testing::TestWithParam<Tools> {};

// Each combination of interleave and grouping is assembled, linked and flattened to a plain image.
// The symbol table then says where each name lies and the image says what is there, so the labels
// and the table entries are checked against each other and both against the sheet.
TEST_P(SpriteAssembler, LabelsTableAndEquatesHaveTheirValues) {
    const Tools& tools = GetParam();
    for (const std::string& command : {tools.As, tools.Ld, tools.Objcopy, tools.Nm}) {
        // Only the first word is the program; the rest are options. A command without a space is
        // taken whole.
        if (!HaveTool(command.substr(0, command.find(' ')))) {
            GTEST_SKIP() << command << " is not installed";
        }
    }
    ScratchFolder folder;
    for (const PlaneInterleave interleave : {PlaneInterleave::Plane, PlaneInterleave::Row}) {
        for (const SpriteGrouping grouping :
             {SpriteGrouping::Every, SpriteGrouping::Dedup, SpriteGrouping::TileMap}) {
            const SpriteSheetData sheet = Sheet(interleave);
            SpriteTextChoices choices;
            choices.Symbol = "spr";
            choices.AsmDialect = tools.Dialect;
            // GNU as warns when the source doesn't end in a newline, and the test below wants its
            // error output empty.
            choices.FinalNewline = true;
            choices.Grouping = grouping;
            const std::string text = BuildSpriteAsm(sheet, choices);
            const bool map = grouping == SpriteGrouping::TileMap;
            // The tile map drops the repeated sprite from the table and leaves 4 entries. Dedup
            // keeps one entry per cell, so it still has 5, two of them pointing at the same bytes.
            const std::size_t entries = map ? 4 : 5;
            std::map<std::string, long> equates = {{"spr_count", static_cast<long>(entries)},
                                                   {"spr_width", 16},
                                                   {"spr_height", 3},
                                                   {"spr_levels", 4},
                                                   {"spr_sprite_size", 18}};
            if (map) {
                equates["spr_map_width"] = 5;
                equates["spr_map_height"] = 1;
            }
            std::string globals;
            for (const auto& [name, value] : equates) {
                // With a prefix, one line per equate, such as " .globl spr_count", goes ahead of
                // the text so that nm lists it; with an empty prefix nothing is added.
                globals += tools.GlobalPrefix.empty() ? "" : tools.GlobalPrefix + name + "\n";
            }
            WriteFile(folder.Path / "x.asm", globals + text);
            // Every command runs inside the scratch folder, so the file names stay relative; the
            // quotes keep a path with spaces in one piece.
            const std::string in = "cd '" + folder.Path.string() + "' && ";
            ASSERT_EQ(std::system((in + tools.As + " -o x.o x.asm 2>x.err").c_str()), 0)
                << ReadFile(folder.Path / "x.err");
            // A warning fails the test as well, even though the assembler exits with 0.
            EXPECT_EQ(ReadFile(folder.Path / "x.err"), "");
            ASSERT_EQ(std::system((in + tools.Ld + " -o x.out x.o 2>x.err").c_str()), 0)
                << ReadFile(folder.Path / "x.err");
            ASSERT_EQ(
                std::system((in + tools.Objcopy + " x.out x.bin && " + tools.Nm + " x.out >x.sym").c_str()),
                0);
            std::map<std::string, long> found;
            std::istringstream symbols(ReadFile(folder.Path / "x.sym"));
            std::string address, type, symbol;
            // Each nm line is read as three fields, with the value in hexadecimal.
            while (symbols >> address >> type >> symbol) {
                found[symbol] = std::stol(address, nullptr, 16);
            }
            // A missing name reads as 0 here, which fails too, as no expected equate is 0.
            for (const auto& [name, value] : equates) {
                EXPECT_EQ(found[name], value) << tools.Name << " " << name;
            }
            const std::string image = ReadFile(folder.Path / "x.bin");
            // The text is linked at address 0, so an address is also an offset into the image. An
            // address outside it throws and fails the test instead of reading stray memory.
            const auto byteAt = [&](long at) {
                return static_cast<std::uint8_t>(image.at(static_cast<std::size_t>(at)));
            };
            // The table at the start, then the map, then the sprites.
            EXPECT_EQ(found["spr_table"], 0);
            // The cell whose bytes each entry must reach. Cell 3 repeats cell 1: Every still
            // stores it, Dedup points entry 3 back at cell 1, and the tile map skips it, so that
            // its entry 3 is cell 4.
            const std::vector<std::size_t> cellOfEntry = grouping == SpriteGrouping::Every
                                                             ? std::vector<std::size_t>{0, 1, 2, 3, 4}
                                                         : map ? std::vector<std::size_t>{0, 1, 2, 4}
                                                               : std::vector<std::size_t>{0, 1, 2, 1, 4};
            for (std::size_t entry = 0; entry < entries; ++entry) {
                long pointer = 0;
                for (int b = 0; b < tools.PointerBytes; ++b) {
                    const long at = static_cast<long>(entry) * tools.PointerBytes + b;
                    // Entry 3 lies at bytes 6 and 7 for the Z80, shifted by 0 and 8, and at bytes
                    // 12 to 15 for the 68000, shifted by 24, 16, 8 and 0.
                    const int shift = tools.BigEndian ? 8 * (tools.PointerBytes - 1 - b) : 8 * b;
                    pointer |= static_cast<long>(byteAt(at)) << shift;
                }
                const std::vector<std::uint8_t>& expected = sheet.Sprites[cellOfEntry[entry]];
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    ASSERT_EQ(byteAt(pointer + static_cast<long>(i)), expected[i])
                        << tools.Name << " entry " << entry;
                }
                // Labels carry the tile number in a map and the cell number otherwise. Entry 3 is
                // therefore spr_3 in a map, though it holds cell 4, but spr_1 with Dedup.
                const std::size_t label = map ? entry : cellOfEntry[entry];
                const std::string name = "spr_" + std::to_string(label);
                EXPECT_EQ(found.at(name), pointer) << name;
                // Stored plane by plane, each plane is one block of 2 * 3 = 6 bytes, so the mask
                // shares the sprite's address and the layers follow at 6 and 12. Stored row by
                // row, a plane is scattered over the sprite and must get no label.
                if (interleave == PlaneInterleave::Plane) {
                    EXPECT_EQ(found.at(name + "_mask"), pointer);
                    EXPECT_EQ(found.at(name + "_layer1"), pointer + 6);
                    EXPECT_EQ(found.at(name + "_layer2"), pointer + 12);
                } else {
                    EXPECT_FALSE(found.contains(name + "_mask"));
                }
            }
            if (map) {
                const long at = found.at("spr_map");
                EXPECT_EQ(at % 2, 0);
                for (int cell = 0; cell < 5; ++cell) {
                    // The map holds one byte a cell, a tile number and not a cell number: cell 3
                    // shows tile 1, and cell 4 shows tile 3.
                    EXPECT_EQ(byteAt(at + cell),
                              (std::vector<int>{0, 1, 2, 1, 3})[static_cast<std::size_t>(cell)]);
                }
            }
        }
    }
}

// -Ttext=0 is what lets the test use addresses as image offsets. The names returned at the end
// become part of the test names, where gtest accepts no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Sprites, SpriteAssembler,
    ::testing::Values(Tools{"Z80", DialectZ80, "z80-unknown-coff-as", "z80-unknown-coff-ld -Ttext=0",
                            "z80-unknown-coff-objcopy -O binary", "z80-unknown-coff-nm", " .globl ", 2,
                            false},
                      Tools{"M68k", Dialect68k, "m68k-linux-gnu-as --mri", "m68k-linux-gnu-ld -Ttext=0 -e 0",
                            "m68k-linux-gnu-objcopy -O binary -j .text", "m68k-linux-gnu-nm", "", 4, true}),
    [](const ::testing::TestParamInfo<Tools>& param) { return std::string(param.param.Name); });

TEST(SpriteCompilers, CSourceCompilesAndItsTableFindsEachCellsBytes) {
    ScratchFolder folder;
    const SpriteSheetData sheet = Sheet(PlaneInterleave::Plane);
    SpriteTextChoices choices;
    choices.Symbol = "spr";
    choices.Grouping = SpriteGrouping::Dedup;
    WriteFile(folder.Path / "spr.c", BuildSpriteC(sheet, choices));
    const std::string in = "cd '" + folder.Path.string() + "' && ";
    // Either compiler is enough for the test to count as run; it is skipped only when both are
    // absent.
    bool ran = false;
    if (HaveTool("sdcc")) {
        // SDCC only compiles here, without linking or running. Both its output streams go to the
        // file, which must stay empty, so a warning fails the test.
        ASSERT_EQ(std::system((in + "sdcc -mz80 -c spr.c -o spr.rel >sdcc.err 2>&1").c_str()), 0)
            << ReadFile(folder.Path / "sdcc.err");
        EXPECT_EQ(ReadFile(folder.Path / "sdcc.err"), "");
        ran = true;
    }
    if (HaveTool("gcc")) {
        // The program includes the generated source itself, so it needs no header for its names.
        // For each entry it prints the sprite's bytes in hex, read through the table, and then the
        // distance from spr_1 to its second layer.
        WriteFile(folder.Path / "main.c",
                  "#include <stdio.h>\n#include \"spr.c\"\n"
                  "int main(void) {\n"
                  "    for (int n = 0; n < spr_count; ++n) {\n"
                  "        for (int i = 0; i < spr_sprite_size; ++i) printf(\"%02x\", spr_table[n][i]);\n"
                  "        printf(\" %d\\n\", (int)(spr_1_layer2 - spr_1));\n"
                  "    }\n"
                  "    return 0;\n"
                  "}\n");
        // -Werror turns any warning into a failure, and the program runs only if the build
        // succeeded.
        ASSERT_EQ(
            std::system(
                (in + "gcc -std=c99 -Wall -Werror -o main main.c 2>gcc.err && ./main >out.txt").c_str()),
            0)
            << ReadFile(folder.Path / "gcc.err");
        std::string expected;
        // Entry 3 must print the bytes of cell 1, because Dedup points it there.
        for (const std::size_t cell : {0, 1, 2, 1, 4}) {
            for (const std::uint8_t b : sheet.Sprites[cell]) {
                static constexpr char hex[] = "0123456789abcdef";
                // High digit first and in lower case, as %02x prints it.
                expected += hex[b >> 4];
                expected += hex[b & 15];
            }
            // The second layer lies behind the mask and the first layer, 6 bytes each.
            expected += " 12\n";
        }
        EXPECT_EQ(ReadFile(folder.Path / "out.txt"), expected);
        ran = true;
    }
    if (!ran) {
        GTEST_SKIP() << "neither sdcc nor gcc is installed";
    }
}

} // namespace
} // namespace dithora
