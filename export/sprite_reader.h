#pragma once
// The inverse of the sprite writers (sprite_export.h): the sprites that assembler text, C source or a
// binary file of sprites holds, and the sheet picture they make.

#include "core/sprite_sheet.h"
#include "export/data_names.h"
#include "export/sprite_export.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dithora {

struct ReadSprites {
    // One a table entry, in the table's order, each spriteSize bytes.
    std::vector<std::vector<std::uint8_t>> Sprites;
    // A tile map's entries, in reading order; empty without one.
    std::vector<std::size_t> Map;
    std::vector<Equate> Equates;
};

// Nothing when the text is not laid out as the writer lays it out, or a table entry names a label
// with fewer than spriteSize bytes after it. symbol: empty for the one whose NAME_table the text holds.
std::optional<ReadSprites> ParseSpriteAsm(std::string_view text, std::string_view symbol,
                                          std::size_t spriteSize);
std::optional<ReadSprites> ParseSpriteC(std::string_view text, std::string_view symbol,
                                        std::size_t spriteSize);
// Nothing unless the file is a whole number of sprites.
std::optional<ReadSprites> SplitSpriteBinary(std::span<const std::uint8_t> file, std::size_t spriteSize);

// The sheet the sprites were cut from: columns x rows cells in the given order; a tile map places each
// tile where the map says. The error text when the sprites don't fill it.
std::variant<ConvertedSheet, std::string> SheetOfSprites(const ReadSprites& read, int width, int height,
                                                         int colorCount, const SpriteLayout& layout,
                                                         int columns, int rows, SpriteOrder order);

} // namespace dithora
