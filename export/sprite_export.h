#pragma once
// Sprites and tiles as assembler text, C source or a binary file.
//
// Assembler text (the file's CR LF line ends; the clipboard form differs only in uppercase digits):
//
//   NAME_count .equ 3            (68k: "NAME_count equ 3")
//   NAME_width .equ 16
//   NAME_height .equ 16
//   NAME_levels .equ 4
//   NAME_sprite_size .equ 96
//                                (a tile map: NAME_map_width, NAME_map_height)
//   NAME_table:
//    .dw NAME_0,NAME_1,NAME_0    (68k: dc.l; eight a line)
//
//   NAME_map:                    (a tile map: one entry a cell in reading order, a line a map row;
//    .db $00,$01                  .dw / dc.w once there are more than 256 tiles)
//
//   NAME_0:
//   NAME_0_layer1:               (plane interleave only: a label a plane, in the written order)
//    .db $00,$00                 (one row of one plane a line)
//   ...
//
// The table and the map come before the sprites, so that their words and longs stay on even
// addresses whatever the sprites' size (the 68000 reads a word only from an even address).
// Every sprite: one label NAME_N a cell, N its place in the sheet's order from 0; the table holds one
// entry a cell. Deduplicated: a cell whose bytes (mask included) equal an earlier one's is not written
// again; its table entry names the earlier cell's label. A tile map: the unique tiles in the order they
// are first seen, labelled by their index, the table one entry a tile, and NAME_map.
//
// C source: the same names as enum constants and arrays, the planes' labels as macros into their
// sprite, and NAME_table an array of pointers. Binary: every cell's sprite back to back in the sheet's
// order, so sprite N starts at N x NAME_sprite_size.

#include "core/sprite_sheet.h"
#include "export/export_target.h"
#include "export/sprite_layout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dithora {

// The name of sprites when the user gives none.
inline constexpr std::string_view DefaultSpriteSymbol = "sprite";
// Table entries a line.
inline constexpr std::size_t TableEntriesPerLine = 8;

enum class SpriteGrouping { Every, Dedup, TileMap };

// The packed sprites of one sheet (or of several joined), each PackSprite's bytes.
struct SpriteSheetData {
    int Width = 0; // of one sprite
    int Height = 0;
    int ColorCount = 4;
    int MapWidth = 0; // cells across and down the sheet: the tile map's size
    int MapHeight = 0;
    SpriteLayout Layout;
    std::vector<std::vector<std::uint8_t>> Sprites; // in the sheet's order
};

// Appends the sheet's cells, packed in data.Layout, in the sheet's order, and takes over its sprite
// size, levels and map size.
void AppendSheet(SpriteSheetData& data, const ConvertedSheet& sheet);
// The same for a sheet whose cells were packed as they were converted (TSheetRows' CellDone):
// sprites holds each cell's PackSprite in data.Layout, in the sheet's order.
void AppendPackedSheet(SpriteSheetData& data, const ConvertedSheet& sheet,
                       std::vector<std::vector<std::uint8_t>>&& sprites);

// What is written: the sprites' cell indices in the order written, each table entry's index into
// Written, and for a tile map each cell's tile (an index into Written).
struct SpriteGroups {
    std::vector<std::size_t> Written;
    std::vector<std::size_t> Table;
    std::vector<std::size_t> Map;
    // The number in a written sprite's label: its cell, or for a tile map its tile.
    std::vector<std::size_t> LabelNumbers;
};
SpriteGroups GroupSprites(const std::vector<std::vector<std::uint8_t>>& sprites, SpriteGrouping grouping);

struct SpriteTextChoices {
    std::string Symbol; // a valid symbol; empty for DefaultSpriteSymbol
    TAsmDialect AsmDialect = DialectZ80;
    bool Uppercase = false; // the clipboard form
    bool FinalNewline = false;
    SpriteGrouping Grouping = SpriteGrouping::Every;
};

std::string BuildSpriteAsm(const SpriteSheetData& sheet, const SpriteTextChoices& choices);
std::string BuildSpriteC(const SpriteSheetData& sheet, const SpriteTextChoices& choices);
std::string BuildSpriteBinary(const SpriteSheetData& sheet);

} // namespace dithora
