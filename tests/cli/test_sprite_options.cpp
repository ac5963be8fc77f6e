// The sprite options: parsed into their values or refused with one line, and through the built
// dithora-convert a sheet with transparency written in every format, read back by --unpack into the
// --preview picture, animated GIF frames and several inputs joined under one table.

#include "cli/options.h"
#include "cli_test_support.h"
#include "picture_files.h"

#include <algorithm>
#include <span>

namespace dithora::test {
namespace {

using cli::Options;
using cli::ParseArguments;
using cli::UsageError;

// The arguments are taken by value so that a test can pass a braced list. The result holds either
// options or a refusal, so a test must ask which before it calls std::get.
std::variant<Options, UsageError> Parse(std::vector<std::string> args) {
    return ParseArguments(args);
}

TEST(SpriteArguments, EachOptionTakesItsValues) {
    const auto parsed =
        Parse({"--sprite", "16x8",          "--sprite-order", "columns",  "--mask",   "--mask-polarity",
               "opaque",   "--transparent", "FF00ff",         "--planes", "mask,2,1", "--interleave",
               "row",      "--dedup",       "--frames",       "--join",   "-o",       "all.asm",
               "a.png",    "b.gif"});
    // This is an ASSERT because the std::get below throws if the variant holds a refusal. The text
    // after << is evaluated only when the check fails, so UsageError is read only when the variant
    // holds one.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<UsageError>(parsed).Message;
    const cli::SpriteOptions& sprite = std::get<Options>(parsed).Sprites;
    EXPECT_EQ(sprite.CellWidth, 16);
    EXPECT_EQ(sprite.CellHeight, 8);
    EXPECT_EQ(sprite.Order, SpriteOrder::Columns);
    EXPECT_TRUE(sprite.Mask);
    EXPECT_EQ(sprite.Polarity, MaskPolarity::Opaque);
    EXPECT_EQ(sprite.TransparentColour, 0xFF00FFU);
    // The list keeps the order given, layer 2 before layer 1, instead of being sorted.
    EXPECT_EQ(sprite.Planes, (std::vector<int>{MaskPlane, 2, 1}));
    EXPECT_EQ(sprite.Interleave, PlaneInterleave::Row);
    EXPECT_EQ(sprite.Grouping, SpriteGrouping::Dedup);
    EXPECT_TRUE(sprite.Frames);
    EXPECT_TRUE(sprite.Join);
    // --unpack takes a sheet larger than a screen.
    const auto unpack =
        Parse({"--unpack", "--sprite", "16x16", "-l", "4", "--width", "512", "--height", "512", "s.bin"});
    ASSERT_TRUE(std::holds_alternative<Options>(unpack)) << std::get<UsageError>(unpack).Message;
    // 512 is over the 240 that --unpack without --sprite allows, as a refusal in the next test
    // shows, so --sprite must lift that limit.
    EXPECT_EQ(std::get<Options>(unpack).Width, 512);
}

TEST(SpriteArguments, RefusedWithOneLineSayingWhy) {
    struct Case {
        std::vector<std::string> Args;
        std::string Message;
    };
    // The limits follow from the level count: 2 levels take 1 layer and codes 0 to 1, 3 levels
    // take 2 layers and codes 0 to 3, and 8 levels take 3 layers. --planes must list exactly what
    // is written, so the same mask,1,2 is refused without --mask, with 8 levels because layer 3 is
    // left out, and with --transparent-code because there is no mask plane then. A transparent
    // code must also be free: under --codes 1,2,3 level 1 has code 2, so 2 is taken.
    const Case cases[] = {
        {{"--sprite", "16", "a.png"}, "invalid sprite size '16': use WxH, from 1x1 to 240x128"},
        {{"--sprite", "0x8", "a.png"}, "invalid sprite size '0x8': use WxH, from 1x1 to 240x128"},
        {{"--sprite", "241x8", "a.png"}, "invalid sprite size '241x8': use WxH, from 1x1 to 240x128"},
        {{"--sprite", "8x+8", "a.png"}, "invalid sprite size '8x+8': use WxH, from 1x1 to 240x128"},
        {{"--sprite-order", "down", "--sprite", "8x8", "a.png"},
         "invalid sprite order 'down': use rows or columns"},
        {{"--mask", "a.png"}, "--mask needs --sprite WxH or --frames"},
        {{"--dedup", "a.png"}, "--dedup needs --sprite WxH or --frames"},
        {{"--sprite", "8x8", "--transparent", "ff00ff", "a.png"}, "--transparent needs --mask"},
        {{"--sprite", "8x8", "--mask", "--transparent", "ff00f", "a.png"},
         "invalid transparent colour 'ff00f': use six hex digits RRGGBB, e.g. ff00ff"},
        {{"--sprite", "8x8", "--planes", "1,1", "a.png"},
         "invalid planes '1,1': use mask and the layer numbers 1 to 3, each once, e.g. mask,1,2"},
        {{"--sprite", "8x8", "--planes", "mask,1,2", "a.png"},
         "--planes must name each of the planes 1,2 once, in any order"},
        {{"--sprite", "8x8", "--mask", "-l", "8", "--planes", "mask,1,2", "a.png"},
         "--planes must name each of the planes 1,2,3,mask once, in any order"},
        {{"--sprite", "8x8", "--interleave", "column", "a.png"},
         "invalid interleave 'column': use plane or row"},
        {{"--sprite", "8x8", "--mask", "--mask-polarity", "clear", "a.png"},
         "invalid mask polarity 'clear': use transparent or opaque"},
        {{"--sprite", "8x8", "--rle", "a.png"},
         "--rle can't be used with --sprite: sprites are written unencoded, at fixed sizes, for routines "
         "that "
         "draw straight from them"},
        {{"--sprite", "8x8", "--compress", "zx0", "a.png"},
         "--compress zx0 can't be used with --sprite: sprites are written unencoded, at fixed sizes, for "
         "routines "
         "that draw straight from them"},
        {{"--sprite", "8x8", "--dedup", "--tilemap", "a.png"},
         "--dedup and --tilemap: a tile map's tiles are written once already, give one of them"},
        {{"--sprite", "8x8", "--tilemap", "--sprite-order", "columns", "a.png"},
         "--tilemap reads the map in rows: --sprite-order columns has no meaning with it"},
        {{"--frames", "--tilemap", "a.gif"}, "--tilemap needs --sprite WxH: the size of the map's tiles"},
        {{"--sprite", "8x8", "--dedup", "-f", "bin", "a.png"},
         "--dedup needs a text or C output: a binary file of sprites has no table to share them through"},
        {{"--sprite", "8x8", "--crop", "0,0,8,8", "a.png"},
         "--crop has no meaning with --sprite: the whole sheet is cut"},
        {{"--sprite", "8x8", "--join", "a.png", "b.png"},
         "--join needs --output FILE: the one file all the sprites go to"},
        {{"--width", "241", "--height", "8", "--unpack", "-l", "2", "a.bin"},
         "invalid width '241': use a whole number from 1 to 240"},
        {{"--unpack", "--frames", "-l", "2", "--width", "8", "--height", "8", "a.bin"},
         "--unpack reads sprites back with --sprite WxH alone, the size of the sprites"},
        {{"--transparent-code", "0", "a.png"}, "--transparent-code needs --sprite WxH or --frames"},
        {{"--sprite", "8x8", "--transparent-code", "0", "a.png"}, "--transparent-code needs --mask"},
        {{"--sprite", "8x8", "--mask", "--transparent-code", "8", "a.png"},
         "invalid transparent code '8': use a code from 0 to 7"},
        {{"--sprite", "8x8", "--mask", "-l", "3", "--codes", "1,2,3", "--transparent-code", "2", "a.png"},
         "--transparent-code 2 is the code of level 1: transparent pixels need a code of their own"},
        {{"--sprite", "8x8", "--mask", "-l", "3", "--transparent-code", "0", "a.png"},
         "--transparent-code 0 is the code of level 0 (give the levels theirs with --codes): transparent "
         "pixels need a code of their own"},
        {{"--sprite", "8x8", "--mask", "-l", "3", "--codes", "1,2,3", "--transparent-code", "4", "a.png"},
         "--transparent-code 4 does not fit the 2 layers of 3 levels (0 to 3)"},
        {{"--sprite", "8x8", "--mask", "-l", "2", "--transparent-code", "2", "a.png"},
         "--transparent-code 2 does not fit the 1 layer of 2 levels (0 to 1)"},
        {{"--sprite", "8x8", "--mask", "-l", "3", "--codes", "0,1,2", "--transparent-code", "3",
          "--mask-polarity", "opaque", "a.png"},
         "--mask-polarity has no meaning with --transparent-code: no mask plane is written"},
        {{"--sprite", "8x8", "--mask", "-l", "3", "--codes", "1,2,3", "--transparent-code", "0", "--planes",
          "mask,1,2", "a.png"},
         "--planes must name each of the planes 1,2 once, in any order"},
    };
    for (const Case& c : cases) {
        const auto parsed = Parse(c.Args);
        // An accepted line ends the test here, since it has no message to read. A wrong message is
        // only an EXPECT, so the remaining cases still run.
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << c.Message;
        EXPECT_EQ(std::get<UsageError>(parsed).Message, c.Message);
    }
}

using SpriteProcess = FolderTest;

// A 48 x 16 RGBA sheet of three 16 x 16 cells: gradient discs with transparent corners (alpha 0),
// half-transparent pixels (alpha 127 and 128) at the disc's edge, the third cell a copy of the first.
void WriteSheet(const fs::path& path) {
    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < 16; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < 48; ++x) {
            // Offsets from the cell's centre at (8, 8), running from -8 to 7, so the same disc
            // repeats every 16 columns. A cell's top-left pixel has the squared distance 64 + 64 =
            // 128.
            const int cx = x % 16 - 8;
            const int cy = y - 8;
            const int distance = cx * cx + cy * cy;
            // The third cell takes the grays of cell 0, which gives --dedup and --tilemap a
            // duplicate to find, while the middle cell is shifted by 90. At y = 0 the gray is 13
            // at x = 1 and at x = 33, but 13 + 90 = 103 at x = 17.
            const int cell = x / 16 == 2 ? 0 : x / 16;
            const auto gray = static_cast<std::uint8_t>((x % 16 * 13 + y * 7 + cell * 90) % 256);
            // Below 40 the pixel is opaque and from 50 on it is clear. Between them the alpha
            // alternates by column between 128 and 127, on either side of half. The cell width is
            // even, so x % 2 gives the same pattern in every cell and the third stays an exact
            // copy.
            const std::uint8_t alpha = distance < 40 ? 255 : distance < 50 ? (x % 2 == 0 ? 128 : 127) : 0;
            row.insert(row.end(), {gray, gray, gray, alpha});
        }
        rows.push_back(row);
    }
    WritePng(path, 48, 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, rows);
}

// The first run writes a binary file and the preview that serves as the reference. Each other
// format is then written, unpacked to a PNG and compared byte for byte with that preview, so
// packing and unpacking must agree on the layout.
TEST_F(SpriteProcess, EveryFormatReadsBackIntoThePreview) {
    WriteSheet(Path("sheet.png"));
    const RunResult preview =
        RunConvert({"--sprite", "16x16", "--mask", "--dither", "floyd-steinberg", "-f", "bin", "-o", "s.bin",
                    "--preview", "p.png", "--verify", "sheet.png"},
                   {Dir, {}});
    ASSERT_EQ(preview.Status, 0) << preview.Err;
    EXPECT_EQ(preview.Err, "The file has been successfully exported at " + Path("s.bin") + " (3 sprites)\n");
    // A 16-pixel row is 2 bytes, so a plane of 16 rows is 32 bytes. Two layers for the default 4
    // levels and the mask make 96 a sprite, which leaves no room for a header.
    EXPECT_EQ(fs::file_size(Path("s.bin")), 3U * 96);
    const std::optional<TBitmap> shown = ReadPng(Path("p.png"));
    ASSERT_TRUE(shown);
    // Every pixel the disc leaves is a checkerboard colour, not a gray.
    const std::uint8_t* corner = shown->ScanLine(0);
    EXPECT_FALSE(corner[0] == corner[1] && corner[1] == corner[2]);
    struct Case {
        std::vector<std::string> Args;
        std::string Output;
    };
    const Case cases[] = {
        {{"-f", "asm", "--planes", "mask,1,2", "--interleave", "row"}, "row.asm"},
        {{"-f", "clip", "-d", "68k", "--dedup", "--symbol", "hero"}, "dedup.asm"},
        {{"-f", "c", "--dedup", "--mask-polarity", "opaque"}, "opaque.c"},
        {{"-f", "asm", "--tilemap", "--bit-order", "lsb"}, "map.asm"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {
            "-q", "--sprite", "16x16", "--mask", "--dither", "floyd-steinberg", "--verify", "-o", c.Output};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        args.push_back("sheet.png");
        const RunResult run = RunConvert(args, {Dir, {}});
        ASSERT_EQ(run.Status, 0) << c.Output << run.Err;
        // The same layout options tell --unpack how to read it.
        std::vector<std::string> unpack = {"-q", "--unpack", "--sprite",       "16x16", "--mask",
                                           "-l", "4",        "--width",        "48",    "--height",
                                           "16", "-o",       c.Output + ".png"};
        // Passes on only the options that describe the bytes, each with the value after it, so i +
        // 1 must exist wherever one of the four appears. --dedup and --tilemap are not passed on:
        // --unpack has to restore the repeated cell from the file itself. A case with another
        // layout option needs that option in this condition.
        for (std::size_t i = 0; i < c.Args.size(); ++i) {
            const std::string& arg = c.Args[i];
            if (arg == "--planes" || arg == "--interleave" || arg == "--mask-polarity" ||
                arg == "--bit-order") {
                unpack.insert(unpack.end(), {arg, c.Args[i + 1]});
            }
        }
        unpack.push_back(c.Output);
        const RunResult back = RunConvert(unpack, {Dir, {}});
        ASSERT_EQ(back.Status, 0) << c.Output << back.Err;
        EXPECT_EQ(ReadFile(Path(c.Output + ".png")), ReadFile(Path("p.png"))) << c.Output;
    }
    // The third pointer is hero_0 again, so the copied cell is stored once. With floyd-steinberg
    // this holds only if error spread from the middle cell doesn't change the levels of the third.
    EXPECT_NE(ReadFile(Path("dedup.asm")).find(" dc.l hero_0,hero_1,hero_0\r\n"), std::string::npos);
    // The map holds one tile number per cell: cells one and three share tile 0. No --symbol is
    // given here, so the label has the default name.
    EXPECT_NE(ReadFile(Path("map.asm")).find("sprite_map:\r\n .db $00,$01,$00"), std::string::npos);
}

// The width divides evenly, 48 = 3 x 16, but 16 rows are no multiple of 12. One bad dimension is
// enough for status 2, and no output file may be left behind.
TEST_F(SpriteProcess, ASheetNotAWholeNumberOfCellsIsRefusedNamingBothSizes) {
    WriteSheet(Path("sheet.png"));
    const RunResult run = RunConvert({"--sprite", "16x12", "-o", "x.asm", "sheet.png"}, {Dir, {}});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, "sheet.png: the sheet is 48 x 16, not a whole number of 16 x 12 sprites\n");
    EXPECT_FALSE(fs::exists(Path("x.asm")));
}

TEST_F(SpriteProcess, ATransparentColourMasksAnOpaquePicture) {
    // 8 x 1: magenta at 0 and 7, black between.
    WritePngOf(Path("m.png"), MakePicture(8, 1, [](int x, int) {
                   return x == 0 || x == 7 ? Bgr{0xFF, 0x00, 0xFF} : Gray(0);
               }));
    const RunResult run = RunConvert({"-q", "--sprite", "8x1", "--mask", "--transparent", "ff00ff", "-l", "2",
                                      "-f", "bin", "-o", "m.bin", "m.png"},
                                     {Dir, {}});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The leftmost pixel is the highest bit. Black is level 1 of 2, so x = 1 to 6 give 0111 1110 =
    // 7e in the layer. The magenta pixels are 0 there and give 1000 0001 = 81 in the mask, where a
    // set bit means transparent by default.
    EXPECT_EQ(ReadFile(Path("m.bin")), std::string("\x7e\x81", 2)); // layer 1, then the mask
}

// One row of pixels, a gray each (alpha 255), -1 for a transparent one (alpha 0).
void WriteGrayRow(const fs::path& path, std::span<const int> grays) {
    std::vector<std::uint8_t> row;
    for (const int g : grays) {
        // The gray is raised to 0 before the cast, which would turn -1 into 255. The hidden colour
        // is therefore black, and only the alpha tells it from a real black pixel.
        const auto v = static_cast<std::uint8_t>(std::max(g, 0));
        row.insert(row.end(), {v, v, v, static_cast<std::uint8_t>(g < 0 ? 0 : 255)});
    }
    WritePng(path, static_cast<int>(grays.size()), 1, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, {row});
}

// A code that no level uses marks the transparent pixels, so a 5 x 1 cell is two layers of one
// byte. Both cells take 4 bytes, where a mask plane would make it 6.
TEST_F(SpriteProcess, ATransparentCodeTakesTheMaskPlanesPlaceAndReadsBack) {
    // Two 5 x 1 cells: transparent, white, gray, black, white | black, transparent, gray, white, black.
    constexpr int grays[] = {-1, 255, 128, 0, 255, 0, -1, 128, 255, 0};
    WriteGrayRow(Path("t.png"), grays);
    struct Case {
        std::string Codes;
        std::string Clear;
        std::string Bytes; // each cell's layer 1, then layer 2
    };
    // Layer 1 holds the low bit of each code and layer 2 the high bit. In the first case 0,1,2,3,1
    // gives 01011 and 00110, which with three zero pad bits are 58 and 30. In the second 3,0,1,2,0
    // gives 10100 and 10010, and pad bits of 1 make a7 and 97. Padding with a level's code instead
    // would add visible pixels past the sprite's right edge.
    const Case cases[] = {
        // Codes 0,1,2,3,1 | 3,0,2,1,3; the three pad bits hold code 0.
        {"1,2,3", "0", std::string("\x58\x30\x98\xa8", 4)},
        // Codes 3,0,1,2,0 | 2,3,1,0,2; the pad bits hold code 3, set in both layers.
        {"0,1,2", "3", std::string("\xa7\x97\x67\xcf", 4)},
    };
    for (const Case& c : cases) {
        // Writing and unpacking share this list because they must agree: the 4 bytes of the file
        // say nothing of cell size, levels or codes. --mask stays in it although no mask plane is
        // written, since --transparent-code is refused without it.
        const std::string layout[] = {"--sprite",           "5x1",  "--mask", "-l", "3", "--codes", c.Codes,
                                      "--transparent-code", c.Clear};
        std::vector<std::string> write(std::begin(layout), std::end(layout));
        write.insert(write.end(),
                     {"-q", "--verify", "-f", "bin", "-o", "t.bin", "--preview", "p.png", "t.png"});
        const RunResult run = RunConvert(write, {Dir, {}});
        ASSERT_EQ(run.Status, 0) << c.Codes << run.Err;
        EXPECT_EQ(ReadFile(Path("t.bin")), c.Bytes) << c.Codes;
        std::vector<std::string> unpack(std::begin(layout), std::end(layout));
        unpack.insert(unpack.end(),
                      {"-q", "--unpack", "--width", "10", "--height", "1", "-o", "u.png", "t.bin"});
        const RunResult back = RunConvert(unpack, {Dir, {}});
        ASSERT_EQ(back.Status, 0) << c.Codes << back.Err;
        EXPECT_EQ(ReadFile(Path("u.png")), ReadFile(Path("p.png"))) << c.Codes;
        const std::optional<TBitmap> shown = ReadPng(Path("u.png"));
        ASSERT_TRUE(shown);
        // The transparent pixel is a checkerboard colour, not a gray.
        const std::uint8_t* line = shown->ScanLine(0);
        EXPECT_FALSE(line[0] == line[1] && line[1] == line[2]) << c.Codes;
    }
}

// The same ten pixels go through evenly spaced levels, explicit shades and a named gray set. With
// explicit shades the nearest one wins: on 255,200,0 the gray 90 is 90 away from black and 110
// away from 200.
TEST_F(SpriteProcess, ShadesAndCodesChooseAMaskedSpritesLayers) {
    // Two 5 x 1 cells. 90, 150 and 220 sit where the evenly spaced 3 levels and a screen's own shades
    // part: 90 is the middle level evenly but nearest black on 255,200,0; 220 is white evenly but
    // nearest 200 there.
    constexpr int grays[] = {-1, 255, 90, 0, 220, 0, -1, 150, 255, 90};
    WriteGrayRow(Path("g.png"), grays);
    struct Case {
        std::vector<std::string> Grays;
        std::string Bytes;       // each cell's layer 1, layer 2, then the mask (pad bits transparent)
        std::uint8_t FifthShade; // the preview's gray at x = 4, 220 in the picture
    };
    // In the second case the first cell is written as 0,0,2,2,1: the low bits 00001 give 08, the
    // high bits 00110 give 30, and the mask 10000 with its pad bits set gives 87. Transparent and
    // white share code 0 there, so only the mask plane tells them apart.
    const Case cases[] = {
        // Levels T,0,1,2,0 | 2,T,1,0,1 as codes 0,1,2,3,1 | 3,0,2,1,2: transparent is 0 in every layer.
        {{"-l", "3", "--codes", "1,2,3"}, std::string("\x58\x30\x87\x90\xa8\x47", 6), 254},
        // Nearest shade: T,0,2,2,1 | 2,T,1,0,2, each level as its own number.
        {{"--shades", "255,200,0"}, std::string("\x08\x30\x87\x20\x88\x47", 6), 200},
        // 255,128,0 with codes 0,2,3: levels T,0,1,2,0 | 2,T,1,0,1 written 0,0,2,3,0 | 3,0,2,0,2.
        {{"--gray", "3-level"}, std::string("\x10\x30\x87\x80\xa8\x47", 6), 255},
    };
    for (const Case& c : cases) {
        std::vector<std::string> layout = {"--sprite", "5x1", "--mask"};
        layout.insert(layout.end(), c.Grays.begin(), c.Grays.end());
        std::vector<std::string> write = layout;
        write.insert(write.end(),
                     {"-q", "--verify", "-f", "bin", "-o", "g.bin", "--preview", "p.png", "g.png"});
        const RunResult run = RunConvert(write, {Dir, {}});
        // The second argument names the case in the failure messages, so each case needs an option
        // with its value at the front of Grays.
        ASSERT_EQ(run.Status, 0) << c.Grays[1] << run.Err;
        EXPECT_EQ(ReadFile(Path("g.bin")), c.Bytes) << c.Grays[1];
        const std::optional<TBitmap> shown = ReadPng(Path("p.png"));
        ASSERT_TRUE(shown);
        // At three bytes a pixel, x = 4 starts at byte 12. The gray 220 shows as 254 on three even
        // levels, which is 2 x 127 with 255 / 2 rounded down, and as 200 where that shade is 20
        // away and 255 is 35 away.
        EXPECT_EQ(shown->ScanLine(0)[3 * 4], c.FifthShade) << c.Grays[1];
        std::vector<std::string> unpack = layout;
        unpack.insert(unpack.end(),
                      {"-q", "--unpack", "--width", "10", "--height", "1", "-o", "u.png", "g.bin"});
        const RunResult back = RunConvert(unpack, {Dir, {}});
        ASSERT_EQ(back.Status, 0) << c.Grays[1] << back.Err;
        EXPECT_EQ(ReadFile(Path("u.png")), ReadFile(Path("p.png"))) << c.Grays[1];
    }
}

// Each GIF frame becomes a sprite, and --join goes on numbering across the inputs in command-line
// order: the three frames are w_0 to w_2 and the still picture is w_3.
TEST_F(SpriteProcess, AnimatedFramesAndJoinedInputsShareOneTable) {
    // A 2 x 1 GIF of three frames: each paints one more pixel black.
    const std::vector<std::uint32_t> colors{0x000000, 0xFFFFFF};
    // The canvas is 8 x 1. The first frame paints it white, and the next two are single pixels
    // that turn x = 0 and then x = 1 black. A sprite must therefore be the canvas as built up so
    // far, not the frame's own rectangle.
    WriteGifFile(Path("walk.gif"), 8, 1, colors,
                 {GifFrame{0, 0, 8, 1, false, -1, {1, 1, 1, 1, 1, 1, 1, 1}, 1},
                  GifFrame{0, 0, 1, 1, false, -1, {0}, 1}, GifFrame{1, 0, 1, 1, false, -1, {0}, 1}});
    WritePngOf(Path("still.png"), MakePicture(8, 1, [](int x, int) { return Gray(x < 4 ? 0 : 255); }));
    const RunResult run = RunConvert(
        {"-q", "--frames", "--join", "-l", "2", "--symbol", "w", "-o", "all.asm", "walk.gif", "still.png"},
        {Dir, {}});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string text = ReadFile(Path("all.asm"));
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "w_count .equ 4");
    // Black sets a bit, leftmost pixel highest. An all-white frame is 00, one black pixel is 80,
    // and c0 shows that the third frame keeps the pixel painted by the second. The still picture's
    // black left half is f0.
    for (const char* expected :
         {"w_0:\r\nw_0_layer1:\r\n .db $00", "w_1:\r\nw_1_layer1:\r\n .db $80",
          "w_2:\r\nw_2_layer1:\r\n .db $c0", "w_3:\r\nw_3_layer1:\r\n .db $f0", " .dw w_0,w_1,w_2,w_3\r\n"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
    // Sprites of other sizes can't share the table.
    WritePngOf(Path("wide.png"), MakePicture(16, 1, [](int, int) { return Gray(0); }));
    // The first input sets the sprite size for the table. The later input that differs is refused,
    // and the message names both files with their sizes.
    const RunResult mixed =
        RunConvert({"--frames", "--join", "-o", "x.asm", "walk.gif", "wide.png"}, {Dir, {}});
    EXPECT_EQ(mixed.Status, 2);
    EXPECT_EQ(mixed.Err,
              "wide.png: its frames are 16 x 1, but those of walk.gif are 8 x 1: one table holds sprites "
              "of one size\n");
}

} // namespace
} // namespace dithora::test
