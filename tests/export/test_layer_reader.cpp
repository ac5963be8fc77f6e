// The export's inverse: the layers read back from exported text, and a binary export unpacked into the
// destination view's shades.

#include "export/layer_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace dithora {
namespace {

TEST(ParseAsmLayers, ReadsBothSinksAndBothDialects) {
    const auto file =
        ParseAsmLayers("\r\n\r\nLayer1:\r\n .db $00,$ff\r\n .db $0f\r\n\r\nLayer2:\r\n .db $91");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, (std::vector<std::vector<std::uint8_t>>{{0x00, 0xFF, 0x0F}, {0x91}}));
    const auto clip = ParseAsmLayers("\r\n\r\nLayer1:\r\n\r\n dc.b $0A,$FF\r\n dc.b $F0\r\n\r\n; comment");
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(*clip, (std::vector<std::vector<std::uint8_t>>{{0x0A, 0xFF, 0xF0}}));
    for (const char* bad : {"\nLayer2:\n .db $00", "\n .db $00", "\nLayer1:\n .db $0g",
                            "\nLayer1:\n .db $00,", "\nLayer1:\n .db 00", "\nLayer1:\n ld a,b"}) {
        EXPECT_FALSE(ParseAsmLayers(bad).has_value()) << bad;
    }
}

TEST(ParseAsmLayers, ReadsNamedLabelsAndTheEquatesBeforeThem) {
    const std::string text = "p_width .equ 3\r\np_height equ 2\r\n\r\np_layer1:\r\n .db $a0\r\n\r\n"
                             "p_layer2:\r\n dc.b $FF";
    std::vector<Equate> equates;
    const auto layers = ParseAsmLayers(text, "p", &equates);
    ASSERT_TRUE(layers.has_value());
    EXPECT_EQ(*layers, (std::vector<std::vector<std::uint8_t>>{{0xA0}, {0xFF}}));
    EXPECT_EQ(equates, (std::vector<Equate>{{"p_width", 3}, {"p_height", 2}}));
    // Without a place for them the equates are still taken as equates.
    EXPECT_TRUE(ParseAsmLayers(text, "p").has_value());
    // Without the symbol, named labels and equates are no part of an export.
    EXPECT_FALSE(ParseAsmLayers(text).has_value());
    EXPECT_FALSE(ParseAsmLayers("\r\np_layer1:\r\n .db $00").has_value());
    for (const char* bad : {
             "\r\nLayer1:\r\n .db $00",                       // the unnamed label with a symbol
             "\r\np_layer2:\r\n .db $00",                     // numbered wrongly
             "\r\npic_layer1:\r\n .db $00",                   // another symbol's label
             "q_width .equ 3\r\n\r\np_layer1:\r\n .db $00",   // another symbol's equate
             "p_width .equ $10\r\n\r\np_layer1:\r\n .db $00", // not a decimal value
             "p_width = 3\r\n\r\np_layer1:\r\n .db $00",      // neither dialect's equate
             "\r\np_layer1:\r\np_width .equ 3\r\n .db $00",   // an equate among the data
         }) {
        EXPECT_FALSE(ParseAsmLayers(bad, "p").has_value()) << bad;
    }
}

TEST(UnpackLayers, ShowsEachLevelInTheDestinationShade) {
    // One byte a layer: levels 3, 0, 1, 2, 3, 0, 1, 2 in 4 levels pack to 0xAA and 0x99.
    const std::vector<std::uint8_t> file{0xAA, 0x99};
    const auto unpacked = UnpackLayers(file, false, 4, 8, 1);
    ASSERT_TRUE(std::holds_alternative<TBitmap>(unpacked));
    const TBitmap& picture = std::get<TBitmap>(unpacked);
    const int shades[] = {0, 255, 170, 85, 0, 255, 170, 85};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(picture.ScanLine(0)[3 * x], shades[x]) << x;
        EXPECT_EQ(picture.ScanLine(0)[3 * x + 2], shades[x]) << x;
    }
    // 8 levels: the lightest shade is 252, black 0.
    const auto eight = UnpackLayers(std::vector<std::uint8_t>{0x7F, 0x7F, 0x7F}, false, 8, 2, 1);
    ASSERT_TRUE(std::holds_alternative<TBitmap>(eight));
    EXPECT_EQ(std::get<TBitmap>(eight).ScanLine(0)[0], 252);
    EXPECT_EQ(std::get<TBitmap>(eight).ScanLine(0)[3], 0);
}

TEST(UnpackLayers, ReadsTheLayersInTheirLayout) {
    // 3 x 2 in 2 levels, dark (level 1) at x = 0, 2 of row 0 and x = 1, 2 of row 1.
    const int dark[2][3] = {{1, 0, 1}, {0, 1, 1}};
    struct Case {
        DataLayout Layout;
        std::vector<std::uint8_t> File;
    };
    const Case cases[] = {
        {{BitOrder::MsbFirst, false}, {0xAC}},      // 101 011, straight through
        {{BitOrder::LsbFirst, false}, {0x35}},      // the first pixel in bit 0
        {{BitOrder::MsbFirst, true}, {0xA0, 0x60}}, // each row on its own byte
        {{BitOrder::LsbFirst, true}, {0x05, 0x06}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Layout.Order) * 2 + (c.Layout.RowPad ? 1 : 0));
        const auto unpacked = UnpackLayers(c.File, false, 2, 3, 2, c.Layout);
        ASSERT_TRUE(std::holds_alternative<TBitmap>(unpacked));
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(std::get<TBitmap>(unpacked).ScanLine(y)[3 * x], dark[y][x] ? 0 : 255)
                    << x << "," << y;
            }
        }
    }
    // Padded rows take a byte a row, so one byte is too short for them and two too long without.
    EXPECT_TRUE(std::holds_alternative<std::string>(
        UnpackLayers(std::vector<std::uint8_t>{0xAC}, false, 2, 3, 2, {BitOrder::MsbFirst, true})));
    EXPECT_TRUE(std::holds_alternative<std::string>(
        UnpackLayers(std::vector<std::uint8_t>{0xA0, 0x60}, false, 2, 3, 2, {})));
}

TEST(UnpackLayers, RefusesDataOfTheWrongSizeOrABrokenStream) {
    const auto shortFile = UnpackLayers(std::vector<std::uint8_t>(2047), false, 4, 128, 64);
    ASSERT_TRUE(std::holds_alternative<std::string>(shortFile));
    EXPECT_EQ(std::get<std::string>(shortFile),
              "the file holds 2047 bytes of layers, but a 128 x 64 picture in 4 levels has 2048");
    const auto cutRun = UnpackLayers(std::vector<std::uint8_t>{0x91, 0x00}, true, 2, 8, 1);
    ASSERT_TRUE(std::holds_alternative<std::string>(cutRun));
    EXPECT_EQ(std::get<std::string>(cutRun), "the file is not a valid RLE stream");
}

} // namespace
} // namespace dithora
