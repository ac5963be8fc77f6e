// The sprite drawing routines (decoders/z80/gray_sprite.asm, decoders/m68k/gray_sprite.s) run on
// emulated CPUs with a converted sheet's exported text assembled in: sprites drawn at byte-aligned
// and unaligned x over a two-plane screen of noise must leave exactly the composite of the picture's
// converted cells over that screen, in both layouts the routines read, and on the Z80 for coded
// transparency (code 00 transparent, no mask plane). A tile map drawn tile by tile gives back the
// converted map picture.

#include "core/sprite_sheet.h"
#include "export/sprite_export.h"
#include "tests/support/files.h"
#include "tests/support/pictures.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#ifdef DITHORA_HAVE_Z80EX
#include "z80_machine.h"
#endif

#include <sys/wait.h>

#include <cstdlib>
#include <random>

namespace dithora::test {
namespace {

// A 128 x 64 screen of two planes, 16 bytes a row.
constexpr int ScreenWidth = 128;
constexpr int ScreenHeight = 64;
constexpr int ScreenRowBytes = ScreenWidth / 8;
// One plane takes 16 x 64 = 1024 bytes. The screen is passed around as two planes back to back,
// 2048 bytes, with the light plane first and the dark one starting at ScreenBytes.
constexpr int ScreenBytes = ScreenRowBytes * ScreenHeight;

// Levels 0..3 a pixel, rows top first.
using LevelPicture = std::vector<std::uint8_t>;

// The seed is fixed and the C++ standard defines the output of mt19937, so the noise is the same
// on each run and platform. Taking the remainder by 4 avoids uniform_int_distribution, whose
// results differ between standard libraries.
LevelPicture Background() {
    LevelPicture screen(ScreenWidth * ScreenHeight);
    std::mt19937 random(7);
    for (std::uint8_t& level : screen) {
        level = static_cast<std::uint8_t>(random() % 4);
    }
    return screen;
}

// The light (bit 0) and dark (bit 1) planes of a screen, leftmost pixel in bit 7.
std::vector<std::uint8_t> Planes(const LevelPicture& screen) {
    std::vector<std::uint8_t> planes(2 * ScreenBytes, 0);
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const int level = screen[static_cast<std::size_t>(y * ScreenWidth + x)];
            // The pixel at x = 45, y = 30 lies in byte 30 x 16 + 5 = 485 of its plane, under bit
            // 0x80 >> 5 = 0x04. The same byte and bit serve both planes, so level 3 sets two bits
            // 1024 bytes apart.
            const std::size_t byte = static_cast<std::size_t>(y * ScreenRowBytes + x / 8);
            const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
            if ((level & 1) != 0) {
                planes[byte] |= bit;
            }
            if ((level & 2) != 0) {
                planes[ScreenBytes + byte] |= bit;
            }
        }
    }
    return planes;
}

// A 36 x 20 sheet of 12 x 10 cells (an odd width: two bytes a row, four pad bits) at 4 levels, a
// disc of gradient in each with transparent corners; cell 4 a copy of cell 1.
struct Sheet {
    ConvertedSheet Converted;
    SpriteSheetData Data;
};

// Builds the picture and its alpha, converts them once, then packs the converted cells for the
// given layout. Converted is what the expected screens are computed from and Data is what gets
// exported and drawn, so the tests compare packing, export and drawing with the conversion, not
// the conversion with the picture.
Sheet MakeSheet(const SpriteLayout& layout, int colorCount = 4) {
    const auto inDisc = [](int x, int y) {
        // Coordinates are taken within the cell, from its centre (6, 5), so one test serves the
        // whole sheet. The squared radius grows with the column, 26, 29, 32, which gives the
        // columns different masks. A cell's corner (0, 0) has 36 + 25 = 61 and stays outside in
        // each of them.
        const int cx = x % 12 - 6;
        const int cy = y % 10 - 5;
        return cx * cx + cy * cy < 26 + (x / 12) * 3;
    };
    const TBitmap picture = MakePicture(36, 20, [&](int x, int y) {
        const int column = x / 12 == 1 && y >= 10 ? 1 : x / 12; // cell 4 repeats cell 1
        // Cell 4 covers x 12..23 and y 10..19. Counting it as row 0 gives it the grays of cell 1:
        // pixel (12, 10) gets 40, as (12, 0) does, where row 1 would give 110. The duplicate is
        // what deduplication and the tile map have to find.
        const int row = x / 12 == 1 && y >= 10 ? 0 : y / 10;
        // The sum can reach 231 + 81 + 80 + 70 = 462, so the remainder keeps it a valid gray and
        // puts a sharp step into some gradients.
        return Gray((x % 12 * 21 + y % 10 * 9 + column * 40 + row * 70) % 256);
    });
    std::vector<std::uint8_t> alpha(36 * 20);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 36; ++x) {
            const bool copy = x / 12 == 1 && y >= 10;
            alpha[static_cast<std::size_t>(y * 36 + x)] = inDisc(x, copy ? y - 10 : y) ? 255 : 0;
        }
    }
    Sheet sheet;
    // Without dithering the equal pixels of cells 1 and 4 can convert to equal levels, which the
    // tile numbers expected by the tile map test depend on.
    sheet.Converted = ConvertSheet(picture, {true, alpha, std::nullopt},
                                   SheetSettings{12, 10, SpriteOrder::Rows, colorCount, TDitherMode::None});
    // These sizes repeat the SheetSettings above and must change with them: 36 / 12 = 3 cells
    // across, 20 / 10 = 2 down.
    sheet.Data.Width = 12;
    sheet.Data.Height = 10;
    sheet.Data.ColorCount = colorCount;
    sheet.Data.MapWidth = 3;
    sheet.Data.MapHeight = 2;
    sheet.Data.Layout = layout;
    // Sprites are packed in the order of Converted.Cells, so one index names the same cell in both
    // lists. Composite looks up the cell by the number the routine is given for its sprite.
    for (const SheetCell& cell : sheet.Converted.Cells) {
        sheet.Data.Sprites.push_back(PackSprite(cell.Levels, cell.Transparent, 12, 10, layout));
    }
    return sheet;
}

// One sprite to draw: its number in the exported table and the screen pixel of its top left
// corner. Nothing here clips, so X must be at most 116 and Y at most 54 for the 12 x 10 cell to
// stay on the 128 x 64 screen.
struct Draw {
    int Index;
    int X;
    int Y;
};

// Byte-aligned and unaligned places, overlapping sprites, the last column of bytes the shift reaches.
const std::vector<Draw> Draws = {{0, 0, 0},  {1, 16, 3},   {2, 3, 20}, {3, 45, 30}, {4, 50, 33},
                                 {5, 7, 50}, {1, 104, 54}, {2, 99, 1}, {0, 61, 40}};

// The model the routines are measured against. The screen is taken by value, so the caller's
// background stays as it was for the next case. Draws apply in order and a later sprite covers an
// earlier one: cell 4 at (50, 33) goes over cell 3 at (45, 30).
LevelPicture Composite(const Sheet& sheet, LevelPicture screen, const std::vector<Draw>& draws) {
    for (const Draw& draw : draws) {
        const SheetCell& cell = sheet.Converted.Cells[static_cast<std::size_t>(draw.Index)];
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 12; ++x) {
                const auto i = static_cast<std::size_t>(y * 12 + x);
                // A transparent pixel writes nothing, so whatever lies below shows through, be it
                // noise or an earlier sprite.
                if (cell.Transparent[i] == 0) {
                    // Coded sprites write their level's code.
                    const std::vector<std::uint8_t>& codes = sheet.Data.Layout.Codes;
                    screen[static_cast<std::size_t>((draw.Y + y) * ScreenWidth + draw.X + x)] =
                        codes.empty() ? cell.Levels[i] : codes[cell.Levels[i]];
                }
            }
        }
    }
    return screen;
}

// A layout together with the numbers the assembly needs to walk it. The equates are written by
// hand and not derived from Layout, so a change to one must be matched in the other.
struct LayoutCase {
    const char* Name;
    SpriteLayout Layout;
    // The routines' equates for it: stride, mask, light and dark offsets.
    int Stride, Mask, Light, Dark;
};

// A 12 pixel row takes 2 bytes, so a plane of 10 rows takes 20. Stored plane by plane, light, dark
// and mask start at 0, 20 and 40 and a row is 2 bytes on. Stored row by row, each row holds 2
// bytes of mask, light and dark, so the offsets are 0, 2, 4 and the stride 6. The light bytes of
// row 3 are then at 0 + 3 x 2 = 6 or at 2 + 3 x 6 = 20.
const LayoutCase Layouts[] = {
    {"plane",
     {{1, 2, MaskPlane}, PlaneInterleave::Plane, MaskPolarity::Transparent, BitOrder::MsbFirst, {}, {}},
     2,
     40,
     0,
     20},
    {"row",
     {{MaskPlane, 1, 2}, PlaneInterleave::Row, MaskPolarity::Transparent, BitOrder::MsbFirst, {}, {}},
     6,
     0,
     2,
     4},
};

// The word carries its own spaces and is the only difference between the assemblers: " .equ "
// gives "SPR_HEIGHT .equ 10" for the Z80, " equ " gives "SPR_HEIGHT equ 10" for the 68000. Row
// bytes and height are fixed to the 12 x 10 cell.
std::string Equates(const LayoutCase& layout, const char* word) {
    std::string text;
    const std::pair<const char*, int> values[] = {{"SPR_ROW_BYTES", 2},
                                                  {"SPR_HEIGHT", 10},
                                                  {"SPR_STRIDE", layout.Stride},
                                                  {"SPR_MASK_OFFSET", layout.Mask},
                                                  {"SPR_LIGHT_OFFSET", layout.Light},
                                                  {"SPR_DARK_OFFSET", layout.Dark},
                                                  {"SCREEN_ROW_BYTES", ScreenRowBytes}};
    for (const auto& [name, value] : values) {
        text += std::string(name) + word + std::to_string(value) + "\n";
    }
    return text;
}

std::string SpriteText(const Sheet& sheet, TAsmDialect dialect, SpriteGrouping grouping) {
    SpriteTextChoices choices;
    // The Z80 driver loads the address of spr_table, so this symbol and that label must stay in
    // step.
    choices.Symbol = "spr";
    choices.AsmDialect = dialect;
    choices.FinalNewline = true;
    choices.Grouping = grouping;
    return BuildSpriteAsm(sheet.Data, choices);
}

// Single quotes keep a path with spaces as one shell word. The text itself must not contain a
// single quote.
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// The cd happens in the shell that std::system starts, so relative names in the command resolve
// inside the folder while the test's own working directory stays put. Steps joined by && stop at
// the first failure, which makes the status nonzero and the result false.
bool Run(const std::string& command, const ScratchFolder& folder) {
    return std::system(("cd " + Quoted(folder.Path.string()) + " && " + command + " 2>errors.txt").c_str()) ==
           0;
}

// A tile map: every cell's tile drawn where the cell lies, on a blank screen.
std::vector<Draw> MapDraws(const Sheet& sheet, std::vector<int>& tileOfCell) {
    // Map holds a tile number for each cell, and Written turns a tile number back into the cell it
    // was taken from. The draws use the tile number, since only distinct tiles are in the exported
    // table; tileOfCell gets the cell number, for the test to check. It is appended to, so it must
    // come in empty.
    const SpriteGroups groups = GroupSprites(sheet.Data.Sprites, SpriteGrouping::TileMap);
    std::vector<Draw> draws;
    for (std::size_t n = 0; n < groups.Map.size(); ++n) {
        // Cells run row by row, three to a row: cell 5 goes to x = 2 x 12 + 5 = 29, y = 1 x 10 + 7
        // = 17. The columns start at 5, 17 and 29, none a multiple of 8, so each tile has to be
        // shifted.
        draws.push_back({static_cast<int>(groups.Map[n]), static_cast<int>(n % 3) * 12 + 5,
                         static_cast<int>(n / 3) * 10 + 7});
        tileOfCell.push_back(static_cast<int>(groups.Written[groups.Map[n]]));
    }
    return draws;
}

#ifdef DITHORA_HAVE_Z80EX

constexpr std::uint16_t LightBase = 0xC000;
// The dark plane follows the light one directly, at 0xC400, so a single copy loads both and a
// single range of 2048 bytes, up to 0xC800, covers them.
constexpr std::uint16_t DarkBase = LightBase + ScreenBytes;
// Three bytes the test fills before each run: Y, X and the sprite number.
constexpr std::uint16_t Params = 0xF000;

// Draws with the Z80 routine: assembled with the sheet's text, loaded at 0, run once a sprite.
std::vector<std::uint8_t> DrawOnZ80(const LayoutCase& layout, const std::string& spriteText,
                                    const std::vector<std::uint8_t>& screen, const std::vector<Draw>& draws) {
    ScratchFolder folder("dithora-z80-sprite");
    std::string driver = Equates(layout, " .equ ");
    driver += "SCREEN_LIGHT .equ " + std::to_string(LightBase) + "\nSCREEN_DARK .equ " +
              std::to_string(DarkBase) + "\nParams .equ " + std::to_string(Params) + "\n";
    // Only a layout with a transparent code defines this name; for masked layouts it stays
    // undefined.
    if (layout.Layout.TransparentCode) {
        driver += "SPR_CODED .equ 1\n";
    }
    // The driver doubles the sprite number to index a table of 16-bit addresses, number 2 reading
    // at offset 4, and leaves the sprite's address in HL. The Z80 loads the low byte first, so DE
    // gets Y in E and X in D. This code must come before the include and the sprite data, because
    // it has to sit at address 0.
    driver += "        ld a,(Params+2)\n        ld l,a\n        ld h,0\n        add hl,hl\n        ld "
              "de,spr_table\n"
              "        add hl,de\n        ld a,(hl)\n        inc hl\n        ld h,(hl)\n        ld l,a\n"
              "        ld de,(Params)\n        call DrawGraySprite\n        halt\n"
              "        .include \"gray_sprite.asm\"\n";
    WriteFile(folder.Path / "driver.asm", driver + spriteText);
    // Linking with the text at 0 makes the absolute addresses in the table match where the bytes
    // are loaded, and objcopy reduces the result to the raw memory image.
    const bool built = Run(std::string(DITHORA_Z80_AS) + " -I " + DITHORA_Z80_DECODER_DIR +
                               " -o d.o driver.asm && " + DITHORA_Z80_LD + " -Ttext=0 -o d.out d.o && " +
                               DITHORA_Z80_OBJCOPY + " -O binary d.out d.bin",
                           folder);
    EXPECT_TRUE(built) << ReadFile(folder.Path / "errors.txt");
    // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is recorded
    // above and an empty screen is returned, which the caller's comparison rejects too.
    if (!built) {
        return {};
    }
    // One machine serves all the draws, so its memory keeps the earlier sprites and the later ones
    // land on top of them, as in Composite.
    TZ80Machine machine(ReadBytes(folder.Path / "d.bin"));
    std::copy(screen.begin(), screen.end(), machine.Memory.begin() + LightBase);
    for (const Draw& draw : draws) {
        machine.Memory[Params] = static_cast<std::uint8_t>(draw.Y);
        machine.Memory[Params + 1] = static_cast<std::uint8_t>(draw.X);
        machine.Memory[Params + 2] = static_cast<std::uint8_t>(draw.Index);
        // The driver loads HL and DE itself, so the values passed do not steer the drawing; the
        // screen's start and length mark where writes are expected. The last argument bounds a
        // routine that never reaches HALT.
        const TZ80Result result = machine.Run(0, LightBase, 2 * ScreenBytes, 1'000'000);
        EXPECT_TRUE(result.Halted);
        for (const std::uint16_t address : result.StrayWrites) {
            // The routine's 18 bytes of stack and two return addresses reach below what the machine counts as
            // stack.
            EXPECT_TRUE(address >= StackTop - 32 && address < StackTop) << "stray write at " << address;
        }
    }
    return {machine.Memory.begin() + LightBase, machine.Memory.begin() + LightBase + 2 * ScreenBytes};
}

#endif

bool HaveM68k() {
    return !std::string(DITHORA_M68K_AS).empty() && !std::string(DITHORA_M68K_LD).empty() &&
           !std::string(DITHORA_QEMU_M68K).empty();
}

// Big-endian, the order in which the 68000 reads a long: 104 becomes 00 00 00 68.
void AppendLong(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Draws with the 68000 routine inside a Linux program under qemu-m68k.
std::vector<std::uint8_t> DrawOnM68k(const LayoutCase& layout, const std::string& spriteText,
                                     const std::vector<std::uint8_t>& screen,
                                     const std::vector<Draw>& draws) {
    ScratchFolder folder("dithora-m68k-sprite");
    // Both include files are written to the scratch folder and found through "-I .", which works
    // because Run changes into that folder first.
    WriteFile(folder.Path / "sprite_layout.inc",
              Equates(layout, " equ ") + "ScreenBytes equ " + std::to_string(ScreenBytes) + "\n");
    WriteFile(folder.Path / "sprite_data.inc", spriteText);
    const bool built =
        Run(std::string(DITHORA_M68K_AS) + " --mri -m68000 -I " + DITHORA_M68K_DECODER_DIR + " -I " +
                DITHORA_SPRITE_RUNNER_DIR + " -I . -o r.o " + DITHORA_SPRITE_RUNNER_DIR +
                "/m68k_sprite_runner.s && " + DITHORA_M68K_LD + " -static -o runner r.o",
            folder);
    EXPECT_TRUE(built) << ReadFile(folder.Path / "errors.txt");
    if (!built) {
        return {};
    }
    // The job is the two planes, the number of draws, then three longs a draw: for the nine in
    // Draws 2048 + 4 + 9 x 12 = 2160 bytes. The field order is Index, X, Y, unlike the Z80
    // parameter bytes.
    std::vector<std::uint8_t> job(screen);
    AppendLong(job, static_cast<std::uint32_t>(draws.size()));
    for (const Draw& draw : draws) {
        AppendLong(job, static_cast<std::uint32_t>(draw.Index));
        AppendLong(job, static_cast<std::uint32_t>(draw.X));
        AppendLong(job, static_cast<std::uint32_t>(draw.Y));
    }
    WriteFile(folder.Path / "job", job);
    const bool ran = Run(Quoted(DITHORA_QEMU_M68K) + " ./runner <job >out", folder);
    EXPECT_TRUE(ran) << ReadFile(folder.Path / "errors.txt");
    return ReadBytes(folder.Path / "out");
}

using Drawer = std::vector<std::uint8_t> (*)(const LayoutCase&, const std::string&,
                                             const std::vector<std::uint8_t>&, const std::vector<Draw>&);

struct Cpu {
    const char* Name;
    TAsmDialect Dialect;
    Drawer DrawWith; // nothing when the tools are missing
};

// Lists just the processors whose tools were found, so each entry has a function to call and an
// empty list means the test has to be skipped.
std::vector<Cpu> Cpus() {
    std::vector<Cpu> cpus;
#ifdef DITHORA_HAVE_Z80EX
    if (!std::string(DITHORA_Z80_AS).empty()) {
        cpus.push_back({"Z80", DialectZ80, DrawOnZ80});
    }
#endif
    if (HaveM68k()) {
        cpus.push_back({"68000", Dialect68k, DrawOnM68k});
    }
    return cpus;
}

TEST(SpriteDrawing, MaskedSpritesOverNoiseGiveTheCompositeOfThePicture) {
    const std::vector<Cpu> cpus = Cpus();
    if (cpus.empty()) {
        GTEST_SKIP() << "neither the Z80 tools with z80ex nor the 68000 tools with qemu-m68k are installed";
    }
    const LevelPicture background = Background();
    for (const Cpu& cpu : cpus) {
        for (const LayoutCase& layout : Layouts) {
            const Sheet sheet = MakeSheet(layout.Layout);
            // The draws name the same cells under both groupings, so a deduplicated export must
            // still have a table entry for each cell: number 4 has to reach the picture it shares
            // with cell 1, and 5 must not move down to 4.
            for (const SpriteGrouping grouping : {SpriteGrouping::Every, SpriteGrouping::Dedup}) {
                const std::vector<std::uint8_t> drawn =
                    cpu.DrawWith(layout, SpriteText(sheet, cpu.Dialect, grouping), Planes(background), Draws);
                EXPECT_EQ(drawn, Planes(Composite(sheet, background, Draws)))
                    << cpu.Name << ", " << layout.Name
                    << (grouping == SpriteGrouping::Dedup ? ", deduplicated" : "");
            }
        }
    }
}

#ifdef DITHORA_HAVE_Z80EX
TEST(SpriteDrawing, CodedSpritesLeaveTheScreenWhereCode0AndWriteTheirCodesElsewhere) {
    if (std::string(DITHORA_Z80_AS).empty()) {
        GTEST_SKIP() << "the Z80 tools are not installed";
    }
    // Three levels written as 01, 10, 11, transparent as 00, the layers a block each.
    const LayoutCase coded{"coded",
                           {{1, 2},
                            PlaneInterleave::Plane,
                            MaskPolarity::Transparent,
                            BitOrder::MsbFirst,
                            {1, 2, 3},
                            std::uint8_t{0}},
                           2,
                           0,
                           0,
                           20};
    // Three levels and transparency use up the four codes two planes can hold. Level 0 is written
    // as code 1, the light bit alone, and level 2 as code 3, both bits, so an opaque pixel never
    // looks like a transparent one.
    const Sheet sheet = MakeSheet(coded.Layout, 3);
    const LevelPicture background = Background();
    for (const SpriteGrouping grouping : {SpriteGrouping::Every, SpriteGrouping::Dedup}) {
        const std::vector<std::uint8_t> drawn =
            DrawOnZ80(coded, SpriteText(sheet, DialectZ80, grouping), Planes(background), Draws);
        EXPECT_EQ(drawn, Planes(Composite(sheet, background, Draws)))
            << (grouping == SpriteGrouping::Dedup ? "deduplicated" : "");
    }
}
#endif

TEST(SpriteDrawing, ATileMapDrawnFromItsTilesGivesTheConvertedMapPicture) {
    const std::vector<Cpu> cpus = Cpus();
    if (cpus.empty()) {
        GTEST_SKIP() << "neither the Z80 tools with z80ex nor the 68000 tools with qemu-m68k are installed";
    }
    const LevelPicture blank(ScreenWidth * ScreenHeight, 0);
    for (const Cpu& cpu : cpus) {
        const Sheet sheet = MakeSheet(Layouts[1].Layout);
        std::vector<int> tileOfCell;
        const std::vector<Draw> draws = MapDraws(sheet, tileOfCell);
        // Cell 4 reuses tile 1. The test stops here on a wrong grouping, since the draws below are
        // built from the same map.
        ASSERT_EQ(tileOfCell, (std::vector<int>{0, 1, 2, 3, 1, 5}));
        const std::vector<std::uint8_t> drawn = cpu.DrawWith(
            Layouts[1], SpriteText(sheet, cpu.Dialect, SpriteGrouping::TileMap), Planes(blank), draws);
        // The map picture: every cell's converted levels in its place (offset by 5, 7 on the screen),
        // white where transparent.
        LevelPicture expected = blank;
        // The expected picture comes straight from the converted cells and not from the map, so a
        // wrong map entry shows up as a difference. Pixel (3, 4) of the cell in row 1, column 2
        // goes to x = 24 + 3 + 5 = 32, y = 10 + 4 + 7 = 21.
        for (const SheetCell& cell : sheet.Converted.Cells) {
            for (int y = 0; y < 10; ++y) {
                for (int x = 0; x < 12; ++x) {
                    const auto i = static_cast<std::size_t>(y * 12 + x);
                    expected[static_cast<std::size_t>((cell.Row * 10 + y + 7) * ScreenWidth +
                                                      cell.Column * 12 + x + 5)] =
                        cell.Transparent[i] != 0 ? 0 : cell.Levels[i];
                }
            }
        }
        EXPECT_EQ(drawn, Planes(expected)) << cpu.Name;
    }
}

} // namespace
} // namespace dithora::test
