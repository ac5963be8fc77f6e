// Sprites in their layouts, byte for byte, and the text, C and binary forms of a sheet, deduplicated
// and as a tile map; each read back by the readers.

#include "export/sprite_export.h"
#include "export/sprite_layout.h"
#include "export/sprite_reader.h"

#include <gtest/gtest.h>

namespace dithora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 10 x 2 at 4 levels, so each row has two bytes, the second with six pad bits. Transparent: pixel 4
// of row 0 and pixels 4..7 of row 1 (levels 0 there, as the sheet's conversion leaves them).
const Bytes Levels = {0, 1, 2, 3, 0, 1, 2, 3, 3, 3, 3, 2, 1, 0, 0, 0, 0, 0, 1, 2};
// One entry a pixel in the order of Levels, 1 for transparent. Row 0 gives the mask bits 0000 1000
// 00, and six pad bits of 1 complete them to 08 3f.
const Bytes Clear = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0};

// The defaults are those of the first case below, so a caller states only what differs from it.
// The plane list is taken by value and moved into the layout.
SpriteLayout Layout(std::vector<int> planes, PlaneInterleave interleave = PlaneInterleave::Plane,
                    MaskPolarity polarity = MaskPolarity::Transparent, BitOrder order = BitOrder::MsbFirst) {
    return {std::move(planes), interleave, polarity, order, {}, {}};
}

TEST(SpriteLayouts, BytesOfEachLayoutAndBackAgain) {
    // Layer1 rows: 55 c0, a0 80; Layer2: 33 c0, c0 40; mask (1 transparent, pad bits transparent):
    // 08 3f, 0f 3f.
    struct Case {
        const char* Name;
        SpriteLayout Layout;
        Bytes Expected;
    };
    // Bit 0 of a level goes to Layer1 and bit 1 to Layer2: row 0, levels 0 1 2 3 0 1 2 3 3 3,
    // gives 01010101 11 (55 c0) and 00110011 11 (33 c0). An opaque mask inverts the bits, pad
    // included, so 08 3f becomes f7 c0 and the pad still reads as transparent. Lsb first mirrors
    // each byte: 55 becomes aa, c0 becomes 03.
    const Case cases[] = {
        {"plane, layers then mask",
         Layout({1, 2, MaskPlane}),
         {0x55, 0xc0, 0xa0, 0x80, 0x33, 0xc0, 0xc0, 0x40, 0x08, 0x3f, 0x0f, 0x3f}},
        {"row, mask light dark",
         Layout({MaskPlane, 1, 2}, PlaneInterleave::Row),
         {0x08, 0x3f, 0x55, 0xc0, 0x33, 0xc0, 0x0f, 0x3f, 0xa0, 0x80, 0xc0, 0x40}},
        {"plane, opaque mask first, dark before light",
         Layout({MaskPlane, 2, 1}, PlaneInterleave::Plane, MaskPolarity::Opaque),
         {0xf7, 0xc0, 0xf0, 0xc0, 0x33, 0xc0, 0xc0, 0x40, 0x55, 0xc0, 0xa0, 0x80}},
        {"row, opaque mask last",
         Layout({1, 2, MaskPlane}, PlaneInterleave::Row, MaskPolarity::Opaque),
         {0x55, 0xc0, 0x33, 0xc0, 0xf7, 0xc0, 0xa0, 0x80, 0xc0, 0x40, 0xf0, 0xc0}},
        {"plane, lsb first",
         Layout({1, 2, MaskPlane}, PlaneInterleave::Plane, MaskPolarity::Transparent, BitOrder::LsbFirst),
         {0xaa, 0x03, 0x05, 0x01, 0xcc, 0x03, 0x03, 0x02, 0x10, 0xfc, 0xf0, 0xfc}},
    };
    for (const Case& c : cases) {
        // 10 pixels round up to 2 bytes a row, so 2 rows of 3 planes take 12 bytes in whatever
        // order they come.
        EXPECT_EQ(SpriteSize(10, 2, c.Layout), c.Expected.size()) << c.Name;
        EXPECT_EQ(PackSprite(Levels, Clear, 10, 2, c.Layout), c.Expected) << c.Name;
        // Unpacking must undo polarity, bit order and plane order and drop the pad bits: all five
        // cases come back as the same 20 levels and 20 mask entries.
        const UnpackedSprite back = UnpackSprite(c.Expected, 10, 2, c.Layout);
        EXPECT_EQ(back.Levels, Levels) << c.Name;
        EXPECT_EQ(back.Transparent, Clear) << c.Name;
    }
    // Without a mask: the layers alone, row by row.
    EXPECT_EQ(PackSprite(Levels, {}, 10, 2, Layout({1, 2}, PlaneInterleave::Row)),
              (Bytes{0x55, 0xc0, 0x33, 0xc0, 0xa0, 0x80, 0xc0, 0x40}));
}

TEST(SpriteLayouts, PlaneListsMustNameEachPlaneOnce) {
    // 8 levels need three bit planes and 2 levels need one; the mask, when there is one, goes
    // last.
    EXPECT_EQ(DefaultPlanes(8, true), (std::vector<int>{1, 2, 3, MaskPlane}));
    EXPECT_EQ(DefaultPlanes(2, false), (std::vector<int>{1}));
    EXPECT_EQ(PlanesProblem(std::vector<int>{MaskPlane, 2, 1}, 4, true), std::nullopt);
    // A list that leaves out the mask of a masked sprite is refused, and the message spells out
    // the planes expected for that level count.
    EXPECT_EQ(PlanesProblem(std::vector<int>{2, 1}, 4, true),
              "--planes must name each of the planes 1,2,mask once, in any order");
    // The reverse case: the mask is named though the sprite has none.
    EXPECT_EQ(PlanesProblem(std::vector<int>{1, MaskPlane}, 2, false),
              "--planes must name each of the planes 1 once, in any order");
    // 4 levels have two layers, so a third one is refused even though 1 and 2 are both there.
    EXPECT_EQ(PlanesProblem(std::vector<int>{1, 2, 3}, 4, false),
              "--planes must name each of the planes 1,2 once, in any order");
}

// Three 8 x 1 sprites at 2 levels, the third a copy of the first.
SpriteSheetData Sheet() {
    SpriteSheetData sheet;
    sheet.Width = 8;
    sheet.Height = 1;
    sheet.ColorCount = 2;
    sheet.MapWidth = 3;
    sheet.MapHeight = 1;
    sheet.Layout = Layout({1});
    // At 2 levels an 8 x 1 sprite is a single byte. The repeated 0x81 is what tells the three
    // groupings apart.
    sheet.Sprites = {{0x81}, {0x7e}, {0x81}};
    return sheet;
}

// The assembly text ends its lines with CR LF, so expectations are written with plain newlines and
// converted here. The C source is compared without this step, as its lines end in LF.
std::string Crlf(std::string text) {
    std::string out;
    for (const char c : text) {
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
}

TEST(SpriteText, EverySpriteDeduplicatedAndTileMapInBothDialects) {
    SpriteTextChoices choices;
    choices.Symbol = "s";
    // Shared by the first two groupings, which differ only after the table label. The tile map
    // check spells out its own, since its equates have no leading dot and two map sizes follow
    // them.
    const std::string head =
        "s_width .equ 8\ns_height .equ 1\ns_levels .equ 2\ns_sprite_size .equ 1\n\ns_table:\n";
    // Without FinalNewline the text stops right after the last byte, with no line end.
    EXPECT_EQ(BuildSpriteAsm(Sheet(), choices),
              Crlf("s_count .equ 3\n" + head +
                   " .dw s_0,s_1,s_2\n\ns_0:\ns_0_layer1:\n .db $81\n\ns_1:\ns_1_layer1:\n"
                   " .db $7e\n\ns_2:\ns_2_layer1:\n .db $81"));
    // Dedup keeps one table entry a sprite, so the count stays 3 and sprite numbers still index
    // the table; the third entry points at s_0 and its data is left out.
    choices.Grouping = SpriteGrouping::Dedup;
    EXPECT_EQ(BuildSpriteAsm(Sheet(), choices),
              Crlf("s_count .equ 3\n" + head +
                   " .dw s_0,s_1,s_0\n\ns_0:\ns_0_layer1:\n .db $81\n\ns_1:\ns_1_layer1:\n .db $7e"));
    // A tile map lists the distinct tiles in the table, so the count drops to 2, and the map 0, 1,
    // 0 holds the sheet's order. Uppercase changes the hex digits ($7E) but not the labels or
    // directives.
    choices.Grouping = SpriteGrouping::TileMap;
    choices.AsmDialect = Dialect68k;
    choices.Uppercase = true;
    choices.FinalNewline = true;
    EXPECT_EQ(BuildSpriteAsm(Sheet(), choices),
              Crlf("s_count equ 2\ns_width equ 8\ns_height equ 1\ns_levels equ 2\ns_sprite_size equ 1\n"
                   "s_map_width equ 3\ns_map_height equ 1\n\ns_table:\n dc.l s_0,s_1\n\ns_map:\n dc.b "
                   "$00,$01,$00\n\n"
                   "s_0:\ns_0_layer1:\n dc.b $81\n\ns_1:\ns_1_layer1:\n dc.b $7E\n"));
}

TEST(SpriteText, RowInterleaveHasOneLabelASpriteAndARowOfEachPlaneALine) {
    SpriteSheetData sheet;
    sheet.Width = 10;
    sheet.Height = 2;
    sheet.ColorCount = 4;
    sheet.Layout = Layout({MaskPlane, 1, 2}, PlaneInterleave::Row);
    // The layout must be set before this line, as the sprite is packed with it.
    sheet.Sprites = {PackSprite(Levels, Clear, 10, 2, sheet.Layout)};
    // With rows interleaved the bytes of one plane are not contiguous, so no layer labels are
    // written. Default choices give the prefix "sprite", hence sprite_sprite_size: 2 bytes x 3
    // planes x 2 rows = 12.
    EXPECT_EQ(BuildSpriteAsm(sheet, {}),
              Crlf("sprite_count .equ 1\nsprite_width .equ 10\nsprite_height .equ 2\nsprite_levels .equ 4\n"
                   "sprite_sprite_size .equ 12\n\nsprite_table:\n .dw sprite_0\n\nsprite_0:\n .db $08,$3f\n "
                   ".db $55,$c0\n"
                   " .db $33,$c0\n .db $0f,$3f\n .db $a0,$80\n .db $c0,$40"));
}

TEST(SpriteText, CSourceOfATileMap) {
    SpriteTextChoices choices;
    choices.Symbol = "s";
    choices.Grouping = SpriteGrouping::TileMap;
    // The tiles come before s_table because C needs them declared before it takes their addresses.
    // A plane is a #define at an offset into its sprite, here 0 for the only layer.
    EXPECT_EQ(BuildSpriteC(Sheet(), choices),
              "#include <stdint.h>\n\nenum {\n    s_count = 2,\n    s_width = 8,\n"
              "    s_height = 1,\n    s_levels = 2,\n    s_sprite_size = 1,\n"
              "    s_map_width = 3,\n    s_map_height = 1\n};\n\n"
              "const uint8_t s_0[s_sprite_size] = {\n    0x81\n};\n"
              "#define s_0_layer1 (s_0 + 0)\n\n"
              "const uint8_t s_1[s_sprite_size] = {\n    0x7e\n};\n"
              "#define s_1_layer1 (s_1 + 0)\n\n"
              "const uint8_t *const s_table[s_count] = {\n    s_0, s_1\n};\n\n"
              "const uint8_t s_map[s_map_width * s_map_height] = {\n"
              "    0x00, 0x01, 0x00\n};\n");
    // The binary form takes no choices: it is all sprites in sheet order, the duplicate included.
    EXPECT_EQ(BuildSpriteBinary(Sheet()), std::string("\x81\x7e\x81"));
}

// 300 distinct 16 x 1 tiles and then the first again: a map of words.
SpriteSheetData ManyTiles() {
    SpriteSheetData sheet;
    sheet.Width = 16;
    sheet.Height = 1;
    sheet.ColorCount = 2;
    sheet.MapWidth = 301;
    sheet.MapHeight = 1;
    sheet.Layout = Layout({1});
    for (int n = 0; n < 300; ++n) {
        // The tile number, high byte first, makes the tiles distinct: n = 299 gives 01 2b.
        sheet.Sprites.push_back({static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    }
    sheet.Sprites.push_back({0, 0});
    return sheet;
}

TEST(SpriteText, MoreThan256TilesMakeAMapOfWords) {
    SpriteTextChoices choices;
    choices.Grouping = SpriteGrouping::TileMap;
    // Indices run up to 299 = $012b, which does not fit a byte, so the entries widen to four
    // digits and the last one returns to $0000. Only the two ends of the map are searched for, as
    // the whole text is long.
    const std::string z80 = BuildSpriteAsm(ManyTiles(), choices);
    EXPECT_NE(z80.find("sprite_map:\r\n .dw $0000,$0001,"), std::string::npos);
    EXPECT_NE(z80.find(",$012a,$012b,$0000\r\n"), std::string::npos);
    choices.AsmDialect = Dialect68k;
    EXPECT_NE(BuildSpriteAsm(ManyTiles(), choices).find("sprite_map:\r\n dc.w $0000,"), std::string::npos);
    const std::string c = BuildSpriteC(ManyTiles(), choices);
    EXPECT_NE(
        c.find("const uint16_t sprite_map[sprite_map_width * sprite_map_height] = {\n    0x0000, 0x0001,"),
        std::string::npos);
    EXPECT_NE(c.find("0x012b, 0x0000\n};\n"), std::string::npos);
}

TEST(SpriteReaders, EveryFormAndGroupingReadsBackToTheSheet) {
    for (const SpriteSheetData& sheet : {Sheet(), ManyTiles()}) {
        // The readers are given the size of one sprite: 1 byte for the first sheet, 2 for the
        // second.
        const std::size_t size = SpriteSize(sheet.Width, sheet.Height, sheet.Layout);
        for (const SpriteGrouping grouping :
             {SpriteGrouping::Every, SpriteGrouping::Dedup, SpriteGrouping::TileMap}) {
            for (const int dialect : {DialectZ80, Dialect68k}) {
                SpriteTextChoices choices;
                // An empty symbol makes the writers fall back to "sprite". The readers get an
                // empty symbol in both cases, so they must find the prefix in the text themselves.
                choices.Symbol = dialect == DialectZ80 ? "" : "tiles";
                choices.AsmDialect = static_cast<TAsmDialect>(dialect);
                choices.Grouping = grouping;
                choices.Uppercase = dialect == Dialect68k;
                const auto asmRead = ParseSpriteAsm(BuildSpriteAsm(sheet, choices), "", size);
                const auto cRead = ParseSpriteC(BuildSpriteC(sheet, choices), "", size);
                for (const auto& read : {asmRead, cRead}) {
                    ASSERT_TRUE(read);
                    const auto placed =
                        SheetOfSprites(*read, sheet.Width, sheet.Height, sheet.ColorCount, sheet.Layout,
                                       sheet.MapWidth, sheet.MapHeight, SpriteOrder::Rows);
                    // The result is either a sheet or an error text. The text is fetched only when
                    // the assertion fails, so std::get does not throw on success.
                    ASSERT_TRUE(std::holds_alternative<ConvertedSheet>(placed))
                        << std::get<std::string>(placed);
                    const ConvertedSheet& back = std::get<ConvertedSheet>(placed);
                    // Duplicates must be expanded again: 301 cells for the second sheet, though
                    // two of the groupings write 300 tiles. The assertion also guards the indexing
                    // below.
                    ASSERT_EQ(back.Cells.size(), sheet.Sprites.size());
                    for (std::size_t n = 0; n < sheet.Sprites.size(); ++n) {
                        EXPECT_EQ(
                            back.Cells[n].Levels,
                            UnpackSprite(sheet.Sprites[n], sheet.Width, sheet.Height, sheet.Layout).Levels);
                    }
                }
                EXPECT_EQ(asmRead->Equates.front().Name,
                          (choices.Symbol.empty() ? "sprite" : "tiles") + std::string("_count"));
            }
        }
        // Grouping and dialect do not affect the binary form, so one pass a sheet is enough.
        const std::string binary = BuildSpriteBinary(sheet);
        const auto read =
            SplitSpriteBinary({reinterpret_cast<const std::uint8_t*>(binary.data()), binary.size()}, size);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Sprites, sheet.Sprites);
    }
    // Damaged: a table entry naming no label, a byte that is not hex, a binary file cut short.
    EXPECT_FALSE(ParseSpriteAsm("sprite_table:\r\n .dw sprite_9\r\n\r\nsprite_0:\r\n .db $00", "", 1));
    EXPECT_FALSE(ParseSpriteAsm("sprite_table:\r\n .dw sprite_0\r\n\r\nsprite_0:\r\n .db $0g", "", 1));
    // 3 bytes are not a whole number of 2-byte sprites.
    EXPECT_FALSE(SplitSpriteBinary(Bytes{1, 2, 3}, 2));
    ReadSprites short_;
    short_.Sprites = {{0x81}};
    // std::get throws if a sheet comes back instead of the message, which also fails the test.
    EXPECT_EQ(std::get<std::string>(SheetOfSprites(short_, 8, 1, 2, Layout({1}), 2, 1, SpriteOrder::Rows)),
              "the data holds 1 sprites, but a sheet of 2 x 1 sprites has 2");
}

} // namespace
} // namespace dithora
