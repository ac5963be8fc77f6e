// The C source: written out byte for byte for a small picture, read back by its parser, and compiled
// by gcc and by SDCC for the Z80, whose objects must hold the very bytes of the binary export.
#include "export_fixture.h"

#include "export/c_writer.h"
#include "export/layers.h"

#include <cstdlib>
#include <map>
#include <sstream>

namespace dithora {
namespace {

using test::Choices;
using test::Flat;
using test::Mixed;
using test::Picture;
using test::ReadFile;
using test::ScratchFolder;
using test::WriteFile;

// The expected text fixes how levels become bits: level 3 sets a pixel's bit in both layers, level
// 1 only in Layer1, and the leftmost pixel is the highest bit. A layer is 16 x 2 / 8 = 4 bytes.
TEST(CSource, PlainAndRleOfASmallPicture) {
    // 16 x 2 at 4 levels: row 0 black on the right half, row 1 light gray in the middle.
    Picture picture = Flat(16, 2, 4, 0);
    for (int x = 8; x < 16; ++x) {
        picture.Levels[static_cast<std::size_t>(x)] = 3;
    }
    // Pixels 4 to 11 of row 1 cover the low half of its first byte and the high half of its
    // second, which gives 0x0f, 0xf0 in Layer1.
    for (int x = 4; x < 12; ++x) {
        picture.Levels[static_cast<std::size_t>(16 + x)] = 1;
    }
    EXPECT_EQ(BuildCSource(picture.View(false), {}, "pic"), "#include <stdint.h>\n"
                                                            "\n"
                                                            "enum {\n"
                                                            "    pic_width = 16,\n"
                                                            "    pic_height = 2,\n"
                                                            "    pic_levels = 4,\n"
                                                            "    pic_layer_size = 4\n"
                                                            "};\n"
                                                            "\n"
                                                            "const uint8_t pic_layer1[pic_layer_size] = {\n"
                                                            "    0x00, 0xff, 0x0f, 0xf0\n"
                                                            "};\n"
                                                            "\n"
                                                            "const uint8_t pic_layer2[pic_layer_size] = {\n"
                                                            "    0x00, 0xff, 0x00, 0x00\n"
                                                            "};\n");
    // RLE, default name: Layer2's two zero bytes stay literals, so each stream is its four bytes.
    EXPECT_EQ(BuildCSource(picture.View(true), {}, ""),
              "#include <stdint.h>\n"
              "\n"
              "enum {\n"
              "    dithora_width = 16,\n"
              "    dithora_height = 2,\n"
              "    dithora_levels = 4,\n"
              "    dithora_layer_size = 4,\n"
              "    dithora_layer1_length = 4,\n"
              "    dithora_layer2_length = 4\n"
              "};\n"
              "\n"
              "const uint8_t dithora_layer1[dithora_layer1_length] = {\n"
              "    0x00, 0xff, 0x0f, 0xf0\n"
              "};\n"
              "\n"
              "const uint8_t dithora_layer2[dithora_layer2_length] = {\n"
              "    0x00, 0xff, 0x00, 0x00\n"
              "};\n");
}

// The 25 bytes fill two lines of twelve and leave one for a third. In RLE the 24 white bytes
// become the marker 0x91, the value 0x00 and the count 0x18, and the last byte follows as a
// literal, so the length is 4 where the plain layer has 25.
TEST(CSource, TwelveBytesALineAndRunsWithTheirLengths) {
    // 200 x 1 at 2 levels: 25 bytes, all white but a black last pixel: 91 00 18, 01 in RLE.
    Picture picture = Flat(200, 1, 2, 0);
    // The last pixel is the lowest bit of the last byte, hence 0x01.
    picture.Levels.back() = 1;
    const std::string plain = BuildCSource(picture.View(false), {}, "row");
    EXPECT_NE(plain.find("= {\n    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,\n"
                         "    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,\n"
                         "    0x01\n};\n"),
              std::string::npos)
        << plain;
    const std::string rle = BuildCSource(picture.View(true), {}, "row");
    EXPECT_NE(rle.find("    row_layer1_length = 4\n"), std::string::npos) << rle;
    EXPECT_NE(rle.find("const uint8_t row_layer1[row_layer1_length] = {\n    0x91, 0x00, 0x18, 0x01\n};\n"),
              std::string::npos)
        << rle;
}

TEST(CSource, ParserReadsBackEveryLayerAndRefusesOtherText) {
    const Picture picture = Mixed(100, 50, 8, 5);
    for (const bool rle : {false, true}) {
        // The second layout turns the bit order round and pads rows. The width of 100 is not a
        // multiple of 8, so a padded row takes 13 bytes with 4 bits unused.
        for (const DataLayout layout : {DataLayout{}, DataLayout{BitOrder::LsbFirst, true}}) {
            const std::string source = BuildCSource(picture.View(rle), layout, "m");
            const auto layers = ParseCSourceLayers(source, "m");
            // These two stop the test on failure, since the lines below read through the optional
            // and expect the three layers of 8 levels.
            ASSERT_TRUE(layers.has_value());
            ASSERT_EQ(layers->size(), 3U);
            std::string joined;
            for (const auto& layer : *layers) {
                joined.append(layer.begin(), layer.end());
            }
            DataChoices data;
            data.Layout = layout;
            // The parsed layers are compared with the binary export and not just with the source
            // they came from, so an error that writer and parser share would still show.
            EXPECT_EQ(joined, BuildExport(picture.View(rle), Choices(TargetBinaryFile, 0, 12), data).Data);
        }
    }
    // Eight pixels of level 1 make the single byte 0xff, which the broken text below relies on
    // finding. An empty name stands for the default one in both the writer and the parser.
    const std::string good = BuildCSource(Flat(8, 1, 2, 1).View(false), {}, "");
    EXPECT_TRUE(ParseCSourceLayers(good, "").has_value());
    EXPECT_FALSE(ParseCSourceLayers(good, "other").has_value()) << "another symbol's arrays";
    std::string broken = good;
    // The replacement has the same length and differs only in a digit that is not hex, so the rest
    // of the text stays well formed.
    broken.replace(broken.find("0xff"), 4, "0xfg");
    EXPECT_FALSE(ParseCSourceLayers(broken, "").has_value());
    EXPECT_FALSE(ParseCSourceLayers("int x;\n", "").has_value());
}

// The shell's own lookup answers by its exit status, and its output is thrown away.
bool HaveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns an empty string on success and otherwise the command with all it printed, so comparing
// the result with "" shows the compiler's messages in the failure. Every call overwrites out.txt,
// so the output of a command must be read before the next one runs.
std::string RunIn(const ScratchFolder& folder, const std::string& command) {
    const std::string line = "cd '" + folder.Path.string() + "' && " + command + " >out.txt 2>&1";
    if (std::system(line.c_str()) != 0) {
        return "failed: " + command + "\n" + ReadFile(folder.Path / "out.txt");
    }
    return {};
}

// name -> (offset in the section, size), from "nm -S --defined-only" (RunIn leaves it in out.txt).
std::map<std::string, std::pair<std::size_t, std::size_t>> SymbolsOf(const std::string& nmOutput) {
    std::map<std::string, std::pair<std::size_t, std::size_t>> symbols;
    std::istringstream in(nmOutput);
    std::string value, size, type, name;
    // Fields are read four at a time without regard to line ends. Each symbol must therefore come
    // with a size, as the arrays do; a line without one would shift all the fields after it.
    while (in >> value >> size >> type >> name) {
        symbols[name] = {std::stoul(value, nullptr, 16), std::stoul(size, nullptr, 16)};
    }
    return symbols;
}

// The _CODE area of an SDCC object (.rel, ASxxxx format with 24-bit addresses) and its symbols'
// offsets: "T a0 a1 a2 data..." records carry data at address a0 + a1 << 8 + a2 << 16, and
// "S _name Def00hhhh" gives where each array starts.
struct RelObject {
    // Reaches up to the highest address that a record has filled; bytes that no record gave stay
    // 0.
    std::string Code;
    std::map<std::string, std::size_t> Symbols;
};

// Only the T and S records are used. The area a record belongs to is not looked at, so this suits
// objects whose data all lies in one area, as with a source that has nothing but constant arrays.
RelObject ReadRel(const std::string& text) {
    RelObject object;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "T") {
            std::vector<unsigned> bytes;
            std::string hex;
            while (fields >> hex) {
                bytes.push_back(static_cast<unsigned>(std::stoul(hex, nullptr, 16)));
            }
            // Three bytes are the address alone, with no data to place. Leaving here also keeps
            // the reads of bytes 0 to 2 and the subtractions of 3 below in range.
            if (bytes.size() <= 3) {
                continue;
            }
            // The address has its lowest byte first: "T 10 01 00 AA BB" puts 0xAA at 0x110 and
            // 0xBB at 0x111, so Code must be at least 0x112 bytes long.
            const std::size_t address = bytes[0] | bytes[1] << 8 | bytes[2] << 16;
            // Code only ever grows, so a record for a lower address does not cut off what is
            // already there.
            if (object.Code.size() < address + bytes.size() - 3) {
                object.Code.resize(address + bytes.size() - 3);
            }
            for (std::size_t i = 3; i < bytes.size(); ++i) {
                object.Code[address + i - 3] = static_cast<char>(bytes[i]);
            }
        } else if (kind == "S") {
            std::string name, definition;
            fields >> name >> definition;
            // Symbols that the object merely refers to are marked otherwise and have no place in
            // it. The digits after "Def" are hex: "Def00028A" is offset 650.
            if (definition.starts_with("Def")) {
                object.Symbols[name] = std::stoul(definition.substr(3), nullptr, 16);
            }
        }
    }
    return object;
}

TEST(CSource, CompilersPlaceTheBinaryExportsBytes) {
    // gcc counts as present only together with the two tools that take its object apart. Either
    // compiler is enough to run the test, and each is checked by itself.
    const bool gcc = HaveTool("gcc") && HaveTool("objcopy") && HaveTool("nm");
    const bool sdcc = HaveTool("sdcc");
    if (!gcc && !sdcc) {
        GTEST_SKIP() << "neither gcc (with objcopy and nm) nor sdcc is installed";
    }
    if (!sdcc) {
        std::cout << "sdcc is not installed: only gcc compiles the C source\n";
    }
    ScratchFolder folder;
    // 100 x 50 at 8 levels: runs, literals and a lone 0x91 (levels 1 0 0 1 0 0 0 1 in Layer1).
    Picture picture = Mixed(100, 50, 8, 11);
    const std::uint8_t marker[] = {1, 0, 0, 1, 0, 0, 0, 1};
    // Row 20 starts at pixel 2000, a multiple of 8, so the eight levels fill one whole byte in
    // both layouts. With the highest bit first that byte is 0x91, the same as the RLE marker, so
    // the RLE data has to tell the two apart.
    std::copy(std::begin(marker), std::end(marker), picture.Levels.begin() + 20 * 100);
    for (const bool rle : {false, true}) {
        for (const DataLayout layout : {DataLayout{}, DataLayout{BitOrder::LsbFirst, true}}) {
            const std::string what =
                std::string(rle ? "RLE" : "plain") + (layout.IsDefault() ? "" : ", lsb row pad");
            DataChoices data;
            data.Layout = layout;
            // Made with the same layout and RLE choice as the C source, so the two differ only in
            // the way the bytes are stored.
            const std::string binary =
                BuildExport(picture.View(rle), Choices(TargetBinaryFile, 0, 12), data).Data;
            WriteFile(folder.Path / "pic.c", BuildCSource(picture.View(rle), layout, "pic"));
            if (gcc) {
                // With -Werror a mere warning about the generated source fails the test.
                ASSERT_EQ(RunIn(folder, "gcc -std=c99 -Wall -Wextra -pedantic -Werror -c pic.c -o pic.o"), "")
                    << what;
                // gcc puts the constant arrays into .rodata. Sections of an object file start at
                // address 0, so the values nm prints are offsets into this flat copy.
                ASSERT_EQ(RunIn(folder, "objcopy -O binary -j .rodata pic.o rodata.bin"), "");
                ASSERT_EQ(RunIn(folder, "nm -S --defined-only pic.o"), "");
                // Reads what nm has just left in out.txt, so no other command may run in between.
                const auto symbols = SymbolsOf(ReadFile(folder.Path / "out.txt"));
                const std::string rodata = ReadFile(folder.Path / "rodata.bin");
                std::string joined;
                for (const char* name : {"pic_layer1", "pic_layer2", "pic_layer3"}) {
                    ASSERT_TRUE(symbols.contains(name)) << name;
                    const auto [offset, size] = symbols.at(name);
                    ASSERT_LE(offset + size, rodata.size());
                    // The arrays are cut out by symbol and joined, because the compiler may align
                    // them and leave gaps between them. The check above keeps the range inside the
                    // section, where substr would otherwise shorten it or throw.
                    joined += rodata.substr(offset, size);
                }
                EXPECT_EQ(joined, binary) << "gcc, " << what;
            }
            if (sdcc) {
                ASSERT_EQ(RunIn(folder, "sdcc -mz80 -c pic.c -o pic.rel"), "") << what;
                const RelObject object = ReadRel(ReadFile(folder.Path / "pic.rel"));
                std::vector<std::size_t> starts;
                // SDCC puts an underscore before C names.
                for (const char* name : {"_pic_layer1", "_pic_layer2", "_pic_layer3"}) {
                    ASSERT_TRUE(object.Symbols.contains(name)) << name;
                    starts.push_back(object.Symbols.at(name));
                }
                // The arrays follow each other in the code area, in order and without gaps.
                ASSERT_EQ(starts.front(), 0U);
                EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
                // The whole code area is compared, not one array after another: a gap or extra
                // data would make it longer than the binary export.
                EXPECT_EQ(object.Code, binary) << "sdcc, " << what;
            }
        }
    }
}

} // namespace
} // namespace dithora
