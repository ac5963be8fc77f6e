/*
 * Gathers packed sprites into one SpriteSheetData and renders them as assembler text, C source or
 * raw bytes. AppendSheet packs cells and passes them to AppendPackedSheet, which needs the layout
 * to be set beforehand. Both text builders first call GroupSprites, which settles which sprites
 * are written, their label numbers and the contents of table and map; the rest of each builder
 * only follows those index lists. The text grows in a single string whose capacity TextRoom works
 * out in advance. BuildSpriteBinary skips the grouping, so repeated sprites stay in its output.
 */
#include "export/sprite_export.h"

#include "export/data_names.h"

#include <algorithm>
#include <charconv>
#include <span>
#include <unordered_map>

namespace dithora {

namespace {

constexpr char LowerHex[] = "0123456789abcdef";
constexpr char UpperHex[] = "0123456789ABCDEF";

std::string Stem(const SpriteTextChoices& choices) {
    return choices.Symbol.empty() ? std::string(DefaultSpriteSymbol) : choices.Symbol;
}

// Map entries are indices into Written, so 256 tiles end at index 255, which still fits a byte;
// the 257th tile turns the entries into words.
bool WideMap(const SpriteGroups& groups) {
    return groups.Written.size() > 256;
}

std::vector<Equate> SpriteEquates(const SpriteSheetData& sheet, const SpriteGroups& groups,
                                  const SpriteTextChoices& choices) {
    const std::string stem = Stem(choices);
    // The count is the number of table entries, not of sprites written: three cells with two
    // distinct sprites give 3 when deduplicated, but 2 as a tile map.
    std::vector<Equate> equates = {
        {stem + "_count", static_cast<std::int64_t>(groups.Table.size())},
        {stem + "_width", sheet.Width},
        {stem + "_height", sheet.Height},
        {stem + "_levels", sheet.ColorCount},
        {stem + "_sprite_size",
         static_cast<std::int64_t>(SpriteSize(sheet.Width, sheet.Height, sheet.Layout))},
    };
    if (choices.Grouping == SpriteGrouping::TileMap) {
        equates.push_back({stem + "_map_width", sheet.MapWidth});
        equates.push_back({stem + "_map_height", sheet.MapHeight});
    }
    return equates;
}

// Hex digits of a value, most significant first, appended.
void AppendHex(std::string& out, std::uint32_t value, int digits, const char* set) {
    // The shift begins at the highest requested digit: for value 0x1A2 and four digits it runs 12,
    // 8, 4, 0 and appends 01a2. It has to be signed, as the loop ends when it drops below 0.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out += set[(value >> shift) & 0xF];
    }
}

// "NAME_N" appended: the labels are written straight into the text.
void AppendSpriteLabel(std::string& out, std::string_view symbol, std::size_t n) {
    out += symbol;
    out += '_';
    // A 64-bit number has at most 20 digits, so the conversion can't run out of room. to_chars
    // writes no terminating zero, hence the append by range.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

// The end of each plane's label, "_layer1" ... "_mask", in the written order.
std::vector<std::string> PlaneSuffixes(const SpriteLayout& layout) {
    // The result is indexed by a plane's position in the layout, not by its number: planes 0, 1, 2
    // give _mask, _layer1, _layer2.
    std::vector<std::string> suffixes;
    for (const int plane : layout.Planes) {
        suffixes.emplace_back("_").append(PlaneName(plane));
    }
    return suffixes;
}

// Room for the whole text, so that it never moves while it grows: for each written sprite perByte
// characters a byte, perRow a row of a plane (its line's start and end) and labelsPerSprite labels;
// a label or a table entry at most 16 characters besides the stem and the digits, a map entry at
// most 8; the equates and the heads of the blocks within 1 KiB.
std::size_t TextRoom(const SpriteSheetData& sheet, const SpriteGroups& groups, std::string_view stem,
                     std::size_t perByte, std::size_t perRow, std::size_t labelsPerSprite) {
    // Label numbers stay below the sprite count, so its digits bound theirs. The stem "sprite"
    // with 100 sprites gives 6 + 3 + 16 = 25 characters.
    const std::size_t label = stem.size() + std::to_string(sheet.Sprites.size()).size() + 16;
    // A negative height is raised to 0 before the conversion, which would otherwise wrap it to a
    // huge row count.
    const std::size_t rows = static_cast<std::size_t>(std::max(sheet.Height, 0)) * sheet.Layout.Planes.size();
    const std::size_t perSprite = perByte * SpriteSize(sheet.Width, sheet.Height, sheet.Layout) +
                                  perRow * rows + labelsPerSprite * label;
    return 1024 + 8 * label + groups.Written.size() * perSprite + groups.Table.size() * label +
           groups.Map.size() * 8;
}

// Collects assembler text in one string, ending each line with CR LF. The dialect picks the data
// directives, and the digit set the case of the hex digits. Take moves the text out, so it belongs
// after the last line.
class AsmLines {
public:
    AsmLines(TAsmDialect dialect, bool uppercase, std::size_t room)
        : dialect_(dialect), digits_(uppercase ? UpperHex : LowerHex) {
        out_.reserve(room);
    }

    void Line(std::string_view text) {
        out_ += text;
        out_ += "\r\n";
    }
    // "NAME_N" and suffix, and the colon.
    void Label(std::string_view stem, std::size_t n, std::string_view suffix = {}) {
        AppendSpriteLabel(out_, stem, n);
        out_ += suffix;
        out_ += ":\r\n";
    }
    void Bytes(std::span<const std::uint8_t> bytes) {
        out_ += dialect_ == DialectZ80 ? " .db " : " dc.b ";
        // No bytes leave a bare directive. This case must return early: the size formula below
        // would make room for one character, while the line end alone takes two.
        if (bytes.empty()) {
            out_ += "\r\n";
            return;
        }
        // "$hh" and ",$hh" for each further byte, written into room made for the whole line.
        const std::size_t at = out_.size();
        // Each byte takes three characters, each but the first a comma too, and CR LF two: 3n + (n
        // - 1) + 2 = 4n + 1. Two bytes make "$00,$ff" and the line end, 9 characters. The loop
        // below fills exactly this room, so a change to its format has to change this sum.
        out_.resize(at + 4 * bytes.size() + 1);
        char* to = out_.data() + at;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i != 0) {
                *to++ = ',';
            }
            *to++ = '$';
            *to++ = digits_[bytes[i] >> 4];
            *to++ = digits_[bytes[i] & 0x0F];
        }
        *to++ = '\r';
        *to++ = '\n';
    }
    void Words(std::span<const std::size_t> values) {
        out_ += dialect_ == DialectZ80 ? " .dw " : " dc.w ";
        for (std::size_t i = 0; i < values.size(); ++i) {
            out_ += i == 0 ? "$" : ",$";
            AppendHex(out_, static_cast<std::uint32_t>(values[i]), 4, digits_);
        }
        out_ += "\r\n";
    }
    // The labels of these table entries.
    void Pointers(std::span<const std::size_t> entries, const SpriteGroups& groups, std::string_view stem) {
        // A pointer is a 16-bit word on the Z80 and a 32-bit long on the 68000.
        out_ += dialect_ == DialectZ80 ? " .dw " : " dc.l ";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i != 0) {
                out_ += ',';
            }
            // A table entry is a place in Written, not a cell, so it goes through LabelNumbers to
            // reach the label. With label numbers 0 and 2, the entries 0, 0, 1 print NAME_0,
            // NAME_0, NAME_2.
            AppendSpriteLabel(out_, stem, groups.LabelNumbers[entries[i]]);
        }
        out_ += "\r\n";
    }
    std::string Take(bool finalNewline) {
        // Only the last line's CR LF is dropped; one that belongs to an empty line before it would
        // stay.
        if (!finalNewline && out_.ends_with("\r\n")) {
            out_.resize(out_.size() - 2);
        }
        // A member isn't moved implicitly on return, so without the move the whole text would be
        // copied.
        return std::move(out_);
    }

private:
    TAsmDialect dialect_;
    const char* digits_;
    std::string out_;
};

// perLine bytes a line: "    0xhh, 0xhh,", the last without its comma.
void AppendCBytes(std::string& out, std::span<const std::uint8_t> bytes, std::size_t perLine) {
    // perLine is a divisor and must not be 0. Three bytes at two a line give "    0x00, 0x01," and
    // then "    0x02": the last byte ends its line even when the line isn't full. No bytes append
    // nothing.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += i % perLine == 0 ? "    0x" : " 0x";
        out += LowerHex[bytes[i] >> 4];
        out += LowerHex[bytes[i] & 0x0F];
        if (i + 1 < bytes.size()) {
            out += ',';
        }
        if ((i + 1) % perLine == 0 || i + 1 == bytes.size()) {
            out += '\n';
        }
    }
}

} // namespace

void AppendSheet(SpriteSheetData& data, const ConvertedSheet& sheet) {
    std::vector<std::vector<std::uint8_t>> sprites;
    sprites.reserve(sheet.Cells.size());
    for (const SheetCell& cell : sheet.Cells) {
        // Packing reads data.Layout, so sheets joined into the same data must all be added under
        // an unchanged layout.
        sprites.push_back(
            PackSprite(cell.Levels, cell.Transparent, sheet.CellWidth, sheet.CellHeight, data.Layout));
    }
    AppendPackedSheet(data, sheet, std::move(sprites));
}

void AppendPackedSheet(SpriteSheetData& data, const ConvertedSheet& sheet,
                       std::vector<std::vector<std::uint8_t>>&& sprites) {
    // The check comes before data is touched, so a mismatch throws with data as it was.
    if (sprites.size() != sheet.Cells.size()) {
        throw std::logic_error("AppendPackedSheet: a sprite a cell");
    }
    // Only Sprites accumulates; the other values are replaced by those of the latest sheet. The
    // builders apply one size to all sprites, so joined sheets need equal cell sizes.
    data.Width = sheet.CellWidth;
    data.Height = sheet.CellHeight;
    data.ColorCount = sheet.ColorCount;
    data.MapWidth = sheet.Columns;
    data.MapHeight = sheet.Rows;
    if (data.Sprites.empty()) {
        data.Sprites = std::move(sprites);
        return;
    }
    // The move iterators hand over each sprite's buffer instead of copying its bytes; the order
    // stays that of the sheets, then of the cells.
    data.Sprites.insert(data.Sprites.end(), std::make_move_iterator(sprites.begin()),
                        std::make_move_iterator(sprites.end()));
}

// For cells holding A, A, B, Dedup gives Written 0, 2, labels 0, 2 and Table 0, 0, 1. TileMap
// gives the same Written, but labels 0, 1, Table 0, 1 and Map 0, 0, 1. Written and LabelNumbers
// run in parallel, one entry for each sprite written.
SpriteGroups GroupSprites(const std::vector<std::vector<std::uint8_t>>& sprites, SpriteGrouping grouping) {
    SpriteGroups groups;
    groups.Written.reserve(sprites.size());
    groups.LabelNumbers.reserve(sprites.size());
    // Without grouping all three lists count 0, 1, 2 and so on, duplicates included, and Map stays
    // empty.
    if (grouping == SpriteGrouping::Every) {
        for (std::size_t n = 0; n < sprites.size(); ++n) {
            groups.Written.push_back(n);
            groups.LabelNumbers.push_back(n);
        }
        groups.Table = groups.Written;
        return groups;
    }
    // Each distinct sprite's place in Written, found by its bytes.
    std::unordered_map<std::string_view, std::size_t> seen;
    seen.reserve(sprites.size());
    std::vector<std::size_t> uniqueOfCell;
    uniqueOfCell.reserve(sprites.size());
    for (std::size_t n = 0; n < sprites.size(); ++n) {
        // The key is a view of the sprite's own bytes, not a copy. It stays valid because sprites
        // is not changed while seen is alive.
        const std::string_view bytes(reinterpret_cast<const char*>(sprites[n].data()), sprites[n].size());
        // The value offered is the place this sprite would take in Written, read before the push
        // below. If equal bytes are already there, nothing is inserted and at points to the
        // earlier sprite's entry.
        const auto [at, added] = seen.try_emplace(bytes, groups.Written.size());
        if (added) {
            groups.Written.push_back(n);
            // Written has just grown, so its size less 1 is the new tile's index. Dedup keeps the
            // cell number instead, which leaves gaps where duplicates were.
            groups.LabelNumbers.push_back(grouping == SpriteGrouping::TileMap ? groups.Written.size() - 1
                                                                              : n);
        }
        uniqueOfCell.push_back(at->second);
    }
    // The same list, one place in Written for each cell, serves as the table when deduplicating
    // and as the map for tiles. A tile map's table then simply counts through the tiles.
    if (grouping == SpriteGrouping::Dedup) {
        groups.Table = std::move(uniqueOfCell);
    } else {
        groups.Table.resize(groups.Written.size());
        for (std::size_t t = 0; t < groups.Written.size(); ++t) {
            groups.Table[t] = t;
        }
        groups.Map = std::move(uniqueOfCell);
    }
    return groups;
}

std::string BuildSpriteAsm(const SpriteSheetData& sheet, const SpriteTextChoices& choices) {
    const std::string stem = Stem(choices);
    const SpriteGroups groups = GroupSprites(sheet.Sprites, choices.Grouping);
    // "$hh," a byte; " dc.b " and CR LF a row; the sprite's label and one a plane.
    AsmLines lines(choices.AsmDialect, choices.Uppercase,
                   TextRoom(sheet, groups, stem, 4, 8, 1 + sheet.Layout.Planes.size()));
    for (const Equate& equate : SpriteEquates(sheet, groups, choices)) {
        lines.Line(EquateLine(equate, choices.AsmDialect));
    }
    lines.Line("");
    lines.Line(stem + "_table:");
    for (std::size_t i = 0; i < groups.Table.size(); i += TableEntriesPerLine) {
        lines.Pointers(
            std::span(groups.Table).subspan(i, std::min(TableEntriesPerLine, groups.Table.size() - i)),
            groups, stem);
    }
    if (choices.Grouping == SpriteGrouping::TileMap) {
        lines.Line("");
        lines.Line(stem + "_map:");
        // The width is the loop's step, so at least 1 is needed for the loop to advance.
        const auto across = static_cast<std::size_t>(std::max(sheet.MapWidth, 1));
        std::vector<std::uint8_t> narrow;
        for (std::size_t at = 0; at < groups.Map.size(); at += across) {
            // The min cuts the last row short if the cells don't fill it, as subspan must not
            // reach past the end.
            const auto row = std::span(groups.Map).subspan(at, std::min(across, groups.Map.size() - at));
            if (WideMap(groups)) {
                lines.Words(row);
            } else {
                // This branch has at most 256 tiles, so each index fits a byte and the narrowing
                // loses nothing. The vector is reused to spare an allocation for each row.
                narrow.assign(row.begin(), row.end());
                lines.Bytes(narrow);
            }
        }
    }
    const std::vector<std::string> suffixes = PlaneSuffixes(sheet.Layout);
    const std::size_t rowBytes = SpriteRowBytes(sheet.Width);
    const std::size_t planeBytes = rowBytes * static_cast<std::size_t>(sheet.Height);
    for (std::size_t w = 0; w < groups.Written.size(); ++w) {
        const std::vector<std::uint8_t>& bytes = sheet.Sprites[groups.Written[w]];
        const std::size_t n = groups.LabelNumbers[w];
        lines.Line("");
        lines.Label(stem, n);
        // PackSprite returns no bytes for a zero width or height, and then the loop is skipped, so
        // a rowBytes of 0 is never used as a step nor a planeBytes of 0 as a divisor.
        for (std::size_t at = 0; at < bytes.size(); at += rowBytes) {
            // A 16 x 16 sprite has 2 bytes a row and 32 a plane, so the labels fall at offsets 0,
            // 32 and 64 with suffixes 0, 1 and 2. Interleaved by row, a plane has no contiguous
            // block for a label to name.
            if (sheet.Layout.Interleave == PlaneInterleave::Plane && at % planeBytes == 0) {
                lines.Label(stem, n, suffixes[at / planeBytes]);
            }
            lines.Bytes(std::span(bytes).subspan(at, rowBytes));
        }
    }
    return lines.Take(choices.FinalNewline);
}

std::string BuildSpriteC(const SpriteSheetData& sheet, const SpriteTextChoices& choices) {
    const std::string stem = Stem(choices);
    const SpriteGroups groups = GroupSprites(sheet.Sprites, choices.Grouping);
    const std::vector<Equate> constants = SpriteEquates(sheet, groups, choices);
    std::string out;
    // " 0xhh," a byte; four spaces and a line end a row; the array's name, and a macro of two labels
    // a plane.
    out.reserve(TextRoom(sheet, groups, stem, 6, 5, 1 + 3 * sheet.Layout.Planes.size()));
    out += "#include <stdint.h>\n\nenum {\n";
    for (std::size_t i = 0; i < constants.size(); ++i) {
        out += "    " + constants[i].Name + " = " + std::to_string(constants[i].Value);
        // The last constant has no comma after it, since C89 doesn't allow one at the end of an
        // enum.
        out += i + 1 < constants.size() ? ",\n" : "\n";
    }
    out += "};\n";
    const std::vector<std::string> suffixes = PlaneSuffixes(sheet.Layout);
    const std::size_t rowBytes = SpriteRowBytes(sheet.Width);
    const std::size_t planeBytes = rowBytes * static_cast<std::size_t>(sheet.Height);
    for (std::size_t w = 0; w < groups.Written.size(); ++w) {
        const std::size_t n = groups.LabelNumbers[w];
        out += "\nconst uint8_t ";
        AppendSpriteLabel(out, stem, n);
        out += '[';
        // The array's length is the enum constant, so a C compiler rejects a sprite with more
        // bytes than the stated size.
        out += stem;
        out += "_sprite_size] = {\n";
        AppendCBytes(out, sheet.Sprites[groups.Written[w]], std::max<std::size_t>(rowBytes, 1));
        out += "};\n";
        if (sheet.Layout.Interleave == PlaneInterleave::Plane) {
            // The offset follows the plane's position in the written order: with 32 bytes a plane,
            // the third macro is (NAME_0 + 64). The parentheses keep the sum whole inside a larger
            // expression.
            for (std::size_t p = 0; p < suffixes.size(); ++p) {
                out += "#define ";
                AppendSpriteLabel(out, stem, n);
                out += suffixes[p];
                out += " (";
                AppendSpriteLabel(out, stem, n);
                out += " + ";
                out += std::to_string(p * planeBytes);
                out += ")\n";
            }
        }
    }
    // The table follows the arrays, unlike in the assembler text, because C needs a name declared
    // before an initializer uses it.
    out += "\nconst uint8_t *const " + stem + "_table[" + stem + "_count] = {\n";
    for (std::size_t i = 0; i < groups.Table.size(); ++i) {
        out += i % TableEntriesPerLine == 0 ? "    " : " ";
        AppendSpriteLabel(out, stem, groups.LabelNumbers[groups.Table[i]]);
        if (i + 1 < groups.Table.size()) {
            out += ',';
        }
        if ((i + 1) % TableEntriesPerLine == 0 || i + 1 == groups.Table.size()) {
            out += '\n';
        }
    }
    out += "};\n";
    if (choices.Grouping == SpriteGrouping::TileMap) {
        // One flag sets both the element type and the digit count below, so the two always agree.
        const bool wide = WideMap(groups);
        out += std::string("\nconst ") + (wide ? "uint16_t " : "uint8_t ") + stem + "_map[" + stem +
               "_map_width * " + stem + "_map_height] = {\n";
        const auto across = static_cast<std::size_t>(std::max(sheet.MapWidth, 1));
        for (std::size_t i = 0; i < groups.Map.size(); ++i) {
            out += i % across == 0 ? "    0x" : " 0x";
            AppendHex(out, static_cast<std::uint32_t>(groups.Map[i]), wide ? 4 : 2, LowerHex);
            if (i + 1 < groups.Map.size()) {
                out += ',';
            }
            if ((i + 1) % across == 0 || i + 1 == groups.Map.size()) {
                out += '\n';
            }
        }
        out += "};\n";
    }
    return out;
}

std::string BuildSpriteBinary(const SpriteSheetData& sheet) {
    std::string out;
    out.reserve(sheet.Sprites.size() * SpriteSize(sheet.Width, sheet.Height, sheet.Layout));
    for (const std::vector<std::uint8_t>& sprite : sheet.Sprites) {
        // The length is passed explicitly because zero bytes are ordinary sprite data and must not
        // end the string.
        out.append(reinterpret_cast<const char*>(sprite.data()), sprite.size());
    }
    return out;
}

} // namespace dithora
