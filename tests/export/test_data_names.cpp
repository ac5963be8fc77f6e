// Labels and equates named from the user's symbol, the final line break, and the layouts, in the text
// and binary exports: each written out byte for byte for small pictures.
#include "export_fixture.h"

#include "export/data_names.h"

namespace dithora {
namespace {

using test::Choices;
using test::Flat;
using test::Picture;

// 16 x 2, 2 levels, layer bytes 00 FF 0F F0.
Picture SixteenByTwo() {
    Picture picture = Flat(16, 2, 2, 0);
    for (int x = 8; x < 16; ++x) {
        picture.Levels[static_cast<std::size_t>(x)] = 1;
    }
    for (int x = 4; x < 12; ++x) {
        picture.Levels[static_cast<std::size_t>(16 + x)] = 1;
    }
    return picture;
}

DataChoices Named(std::string symbol, bool finalNewline = false, DataLayout layout = {}) {
    DataChoices data;
    data.Symbol = std::move(symbol);
    data.FinalNewline = finalNewline;
    data.Layout = layout;
    return data;
}

TEST(Symbol, IsAnIdentifierOfEveryAssemblerAndC) {
    for (const char* good : {"a", "_", "logo", "Logo_2", "_x9",
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_X"}) {
        EXPECT_TRUE(IsValidSymbol(good)) << good;
    }
    const std::string tooLong(MaxSymbolLength + 1, 'a');
    for (const std::string& bad :
         {std::string(), std::string("9lives"), std::string("a-b"), std::string("a.b"), std::string("a b"),
          std::string("$a"), std::string("\xc3\xa9t\xc3\xa9"), tooLong, std::string("a\n")}) {
        EXPECT_FALSE(IsValidSymbol(bad)) << bad;
    }
}

TEST(Symbol, FromAFileNameIsValidOrNone) {
    const std::string seventy(70, 'a');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"coffee", "coffee"},
        {"my picture-1", "my_picture_1"},
        {"2d sprite", "_2d_sprite"},
        {"  tea  ", "tea"},
        {"_keep__", "_keep"},
        {"caf\xc3\xa9", "caf"},
        {"+++", ""},
        {"", ""},
        {seventy, std::string(MaxSymbolLength, 'a')},
    };
    for (const auto& [name, symbol] : cases) {
        EXPECT_EQ(SymbolFromName(name), symbol) << name;
        EXPECT_TRUE(symbol.empty() || IsValidSymbol(symbol)) << name;
    }
}

TEST(Symbol, NamesTheLabelsAndHeadsTheTextWithEquates) {
    const Picture picture = SixteenByTwo();
    struct Case {
        const char* What;
        int Target, Dialect;
        bool Rle, FinalNewline;
        std::string Expected;
    };
    const Case cases[] = {
        {"Z80 file", TargetTextFile, DialectZ80, false, false,
         "pic_width .equ 16\r\npic_height .equ 2\r\npic_levels .equ 2\r\npic_layer_size .equ 4\r\n"
         "\r\npic_layer1:\r\n .db $00,$ff\r\n .db $0f,$f0"},
        {"68k file, final line break", TargetTextFile, Dialect68k, false, true,
         "pic_width equ 16\r\npic_height equ 2\r\npic_levels equ 2\r\npic_layer_size equ 4\r\n"
         "\r\npic_layer1:\r\n dc.b $00,$ff\r\n dc.b $0f,$f0\r\n"},
        {"Z80 clipboard", TargetClipboard, DialectZ80, false, false,
         "pic_width .equ 16\r\npic_height .equ 2\r\npic_levels .equ 2\r\npic_layer_size .equ 4\r\n"
         "\r\npic_layer1:\r\n\r\n .db $00,$FF\r\n .db $0F,$F0"},
        // RLE: 00 FF 0F F0 has no run, so the stream is the four bytes and Layer1 ends at 4.
        {"Z80 RLE file", TargetTextFile, DialectZ80, true, true,
         "pic_width .equ 16\r\npic_height .equ 2\r\npic_levels .equ 2\r\npic_layer_size .equ 4\r\n"
         "pic_layer1_end .equ 4\r\n\r\npic_layer1:\r\n .db $00,$ff\r\n .db $0f,$f0"
         "\r\n\r\n; Total compression: 4 bytes compressed to 4 (0% smaller)\r\n"},
    };
    for (const Case& c : cases) {
        const ExportProduct product =
            BuildExport(picture.View(c.Rle), Choices(c.Target, c.Dialect, 2), Named("pic", c.FinalNewline));
        EXPECT_EQ(product.Data, c.Expected) << c.What;
    }
}

TEST(Symbol, RleEquatesAreTheLayerEndOffsets) {
    // 64 x 16 at 4 levels, all light gray: Layer1 (128 bytes 0xff) and Layer2 (128 bytes 0x00) are one run
    // each.
    const Picture picture = Flat(64, 16, 4, 1);
    const ExportProduct product =
        BuildExport(picture.View(true), Choices(TargetTextFile, Dialect68k, 8), Named("gray"));
    ASSERT_EQ(product.LayerEndOffsets, (std::vector<std::int32_t>{3, 6}));
    EXPECT_TRUE(product.Data.starts_with("gray_width equ 64\r\ngray_height equ 16\r\ngray_levels equ 4\r\n"
                                         "gray_layer_size equ 128\r\ngray_layer1_end equ 3\r\n"
                                         "gray_layer2_end equ 6\r\n\r\ngray_layer1:\r\n dc.b $91,$ff,$80\r\n"
                                         "\r\ngray_layer2:\r\n dc.b $91,$00,$80"))
        << product.Data;
}

TEST(DataChoices, BinaryKeepsOnlyTheBytesAndDefaultsChangeNothing) {
    const Picture picture = SixteenByTwo();
    for (const int target : {TargetTextFile, TargetClipboard, TargetBinaryFile}) {
        for (const bool rle : {false, true}) {
            const ExportChoices choices = Choices(target, DialectZ80, 2);
            EXPECT_EQ(BuildExport(picture.View(rle), choices, DataChoices{}).Data,
                      BuildExport(picture.View(rle), choices).Data);
        }
    }
    // Symbols and line breaks belong to text: the binary file is the layer bytes alone.
    EXPECT_EQ(
        BuildExport(picture.View(false), Choices(TargetBinaryFile, DialectZ80, 2), Named("pic", true)).Data,
        std::string("\x00\xff\x0f\xf0", 4));
}

TEST(DataChoices, LayoutsReachEveryTargetAndTheRleStream) {
    // 10 x 2, 2 levels, the leftmost pixel of each row dark and the last of the first row:
    //   straight through, msb:  1000000001 | 1000000000 -> 80 60 00 (pixels 0, 9, 10)
    //   row pad, msb:          row 0: 80 40, row 1: 80 00
    //   straight through, lsb: 01 06 00      row pad, lsb: 01 02 01 00
    Picture picture = Flat(10, 2, 2, 0);
    picture.Levels[0] = picture.Levels[9] = picture.Levels[10] = 1;
    struct Case {
        DataLayout Layout;
        std::string Binary;
        std::string Text;
    };
    const Case cases[] = {
        {{BitOrder::MsbFirst, false},
         std::string("\x80\x60\x00", 3),
         "\r\n\r\nLayer1:\r\n .db $80\r\n .db $60\r\n .db $00"},
        {{BitOrder::MsbFirst, true},
         std::string("\x80\x40\x80\x00", 4),
         "\r\n\r\nLayer1:\r\n .db $80\r\n .db $40\r\n .db $80\r\n .db $00"},
        {{BitOrder::LsbFirst, false},
         std::string("\x01\x06\x00", 3),
         "\r\n\r\nLayer1:\r\n .db $01\r\n .db $06\r\n .db $00"},
        {{BitOrder::LsbFirst, true},
         std::string("\x01\x02\x01\x00", 4),
         "\r\n\r\nLayer1:\r\n .db $01\r\n .db $02\r\n .db $01\r\n .db $00"},
    };
    for (const Case& c : cases) {
        const DataChoices data = Named("", false, c.Layout);
        EXPECT_EQ(BuildExport(picture.View(false), Choices(TargetBinaryFile, DialectZ80, 1), data).Data,
                  c.Binary);
        EXPECT_EQ(BuildExport(picture.View(false), Choices(TargetTextFile, DialectZ80, 1), data).Data,
                  c.Text);
        const ExportProduct rle =
            BuildExport(picture.View(true), Choices(TargetBinaryFile, DialectZ80, 1), data);
        EXPECT_EQ(rle.Data, c.Binary) << "no runs: the stream is the bytes";
        EXPECT_EQ(rle.RawSize, static_cast<std::int64_t>(c.Binary.size()));
    }
    // A row-padded layer of a white picture is ceil(10 / 8) x 2 = 4 bytes, encoded as one run.
    const ExportProduct white =
        BuildExport(Flat(10, 2, 2, 0).View(true), Choices(TargetBinaryFile, DialectZ80, 1),
                    Named("", false, {BitOrder::MsbFirst, true}));
    EXPECT_EQ(white.Data, std::string("\x91\x00\x04", 3));
}

} // namespace
} // namespace dithora
