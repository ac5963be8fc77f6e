/*
 * Turns assembler text, C source or a raw byte file back into equal-sized sprites, then lays them
 * out as the cells of a sheet. Both text parsers gather label positions, one run of plane bytes,
 * table names and map values into a TextParts. Assemble looks the table names up only after the
 * whole text is read, so a table may stand before or after its data. The binary path just cuts the
 * file into pieces. SheetOfSprites takes the result of any of the three and answers with an error
 * text where the parsers would give an empty optional.
 */
#include "export/sprite_reader.h"

#include "export/layer_reader.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace dithora {

namespace {

// Takes both letter cases. Eight digits fill 32 bits exactly, so the length limit keeps the shift
// from dropping high bits. "1F" gives 1, then 1 << 4 | 15 = 31.
std::optional<std::uint32_t> HexNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : digits) {
        int d = 0;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return value;
}

// The items are views into the caller's text, which must outlive them. Empty items are dropped, so
// a trailing comma or a blank list passes: "$01, $02,\n" gives "$01" and "$02".
std::vector<std::string_view> SplitList(std::string_view list) {
    std::vector<std::string_view> items;
    while (true) {
        const auto comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\n')) {
            item.remove_prefix(1);
        }
        while (!item.empty() && (item.back() == ' ' || item.back() == '\n')) {
            item.remove_suffix(1);
        }
        if (!item.empty()) {
            items.push_back(item);
        }
        if (comma == std::string_view::npos) {
            return items;
        }
        list.remove_prefix(comma + 1);
    }
}

// "$hh" (asm) or "0xhh" (C) items of at most maxValue.
bool AppendNumbers(std::string_view list, std::string_view mark, std::uint32_t maxValue,
                   std::vector<std::uint32_t>& out) {
    // Items before a bad one are already in out when this returns false; the callers then give up
    // the whole parse. An empty list succeeds and adds nothing.
    for (std::string_view item : SplitList(list)) {
        if (!item.starts_with(mark)) {
            return false;
        }
        const auto value = HexNumber(item.substr(mark.size()));
        if (!value || *value > maxValue) {
            return false;
        }
        out.push_back(*value);
    }
    return true;
}

// The bytes after each label, the table's labels and the map: what both text forms hold.
struct TextParts {
    // Plane bytes in text order, joined across labels without gaps.
    std::vector<std::uint8_t> Stream;
    // Where in Stream each label's bytes begin. No length is kept.
    std::map<std::string, std::size_t, std::less<>> LabelAt;
    std::vector<std::string> Table;
    std::vector<std::uint32_t> Map;
    std::vector<Equate> Equates;
};

// A sprite is the spriteSize bytes from its table label on, and may run past later labels. With
// labels at 0 and 16 and a spriteSize of 32, a table entry for the first takes the bytes of both.
std::optional<ReadSprites> Assemble(const TextParts& parts, std::size_t spriteSize) {
    ReadSprites read;
    read.Equates = parts.Equates;
    for (const std::string& label : parts.Table) {
        const auto at = parts.LabelAt.find(label);
        // Label positions are noted while Stream grows, so none exceeds its final size and the
        // unsigned subtraction can't wrap.
        if (at == parts.LabelAt.end() || parts.Stream.size() - at->second < spriteSize) {
            return std::nullopt;
        }
        const auto from = parts.Stream.begin() + static_cast<std::ptrdiff_t>(at->second);
        read.Sprites.emplace_back(from, from + static_cast<std::ptrdiff_t>(spriteSize));
    }
    read.Map.assign(parts.Map.begin(), parts.Map.end());
    return read;
}

// Splits the line at the keyword: "W .equ 16" gives W and 16. The value must be plain decimal
// digits, so a sign or a hex number is refused.
std::optional<Equate> ParseEquateLine(std::string_view line) {
    for (const std::string_view word : {std::string_view(" .equ "), std::string_view(" equ ")}) {
        const auto at = line.find(word);
        // A keyword at position 0 would leave the name empty.
        if (at == std::string_view::npos || at == 0) {
            continue;
        }
        const std::string_view value = line.substr(at + word.size());
        // Twelve digits fit in a long long, so stoll can't throw on what passes here.
        if (value.empty() || value.size() > 12 ||
            !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        return Equate{std::string(line.substr(0, at)), std::stoll(std::string(value))};
    }
    return std::nullopt;
}

// The symbol of a text whose table is "NAME_table" followed by one of ends.
std::string FoundStem(std::string_view text, std::string_view symbol, std::string_view end) {
    if (!symbol.empty()) {
        return std::string(symbol);
    }
    const std::string marker = "_table" + std::string(end);
    // The first marker decides. In "hero_table:" it is found at 4, and walking back over letters,
    // digits and underscores brings start to 0, which gives "hero".
    const auto at = text.find(marker);
    if (at == std::string_view::npos) {
        return std::string(DefaultSpriteSymbol);
    }
    auto start = at;
    while (start > 0 &&
           (std::isalnum(static_cast<unsigned char>(text[start - 1])) != 0 || text[start - 1] == '_')) {
        --start;
    }
    return std::string(text.substr(start, at - start));
}

} // namespace

std::optional<ReadSprites> ParseSpriteAsm(std::string_view text, std::string_view symbol,
                                          std::size_t spriteSize) {
    const std::string stem = FoundStem(text, symbol, ":");
    const std::string tableLabel = stem + "_table";
    const std::string mapLabel = stem + "_map";
    TextParts parts;
    std::string block; // the last label that is not a plane's
    while (!text.empty()) {
        const std::string_view line = NextTextLine(text);
        if (line.empty() || line.starts_with(";")) {
            continue;
        }
        // Labels begin in the first column and end in a colon; a leading space marks a directive.
        // The label seen last decides where the directives below it put their values.
        if (line.back() == ':' && line.front() != ' ') {
            const std::string label(line.substr(0, line.size() - 1));
            if (label == tableLabel || label == mapLabel) {
                block = label;
            } else {
                // With block empty, the data that follows goes to Stream. emplace keeps the first
                // position if a label comes twice.
                block.clear();
                parts.LabelAt.emplace(label, parts.Stream.size());
            }
            continue;
        }
        if (line.front() != ' ') {
            const auto equate = ParseEquateLine(line);
            if (!equate) {
                return std::nullopt;
            }
            parts.Equates.push_back(*equate);
            continue;
        }
        // For " .db $01" the space is found at 4, so the directive is the 3 characters from 1.
        // With no second space the count is huge and substr stops at the line's end.
        std::string_view directive = line.substr(1, line.find(' ', 1) - 1);
        // A directive without operands would put the start one past the line's end, where substr
        // throws; the line's size is used instead and rest is empty.
        const std::string_view rest =
            line.substr(1 + directive.size() + 1 > line.size() ? line.size() : 2 + directive.size());
        std::vector<std::uint32_t> values;
        if (block == tableLabel) {
            if (directive != ".dw" && directive != "dc.l") {
                return std::nullopt;
            }
            for (const std::string_view item : SplitList(rest)) {
                parts.Table.emplace_back(item);
            }
        } else if (block == mapLabel) {
            // The entry width sets the limit: $0100 passes under .dw but not under .db.
            const bool wide = directive == ".dw" || directive == "dc.w";
            if (!wide && directive != ".db" && directive != "dc.b") {
                return std::nullopt;
            }
            if (!AppendNumbers(rest, "$", wide ? 0xFFFF : 0xFF, parts.Map)) {
                return std::nullopt;
            }
        } else {
            // The numbers go through values because AppendNumbers yields 32-bit ones; the 0xFF
            // limit means that none loses bits on its way into Stream.
            if ((directive != ".db" && directive != "dc.b") || !AppendNumbers(rest, "$", 0xFF, values)) {
                return std::nullopt;
            }
            parts.Stream.insert(parts.Stream.end(), values.begin(), values.end());
        }
    }
    return Assemble(parts, spriteSize);
}

// Unlike the assembler form, the C form must hold an enum block, and the arrays are looked for
// only after it.
std::optional<ReadSprites> ParseSpriteC(std::string_view text, std::string_view symbol,
                                        std::size_t spriteSize) {
    const std::string stem = FoundStem(text, symbol, "[");
    TextParts parts;
    const auto enumAt = text.find("enum {\n");
    const auto enumEnd = text.find("\n};\n", enumAt);
    if (enumAt == std::string_view::npos || enumEnd == std::string_view::npos) {
        return std::nullopt;
    }
    // 7 is the length of "enum {\n".
    for (std::string_view item : SplitList(text.substr(enumAt + 7, enumEnd - enumAt - 7))) {
        const auto equals = item.find(" = ");
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        parts.Equates.push_back(
            {std::string(item.substr(0, equals)), std::stoll(std::string(item.substr(equals + 3)))});
    }
    // Skips 3 of the 4 characters of "\n};\n". The last newline stays, because the search for
    // "\nconst " needs it when an array follows directly.
    std::string_view rest = text.substr(enumEnd + 3);
    // Each array: "\nconst TYPE NAME[...] = {\n ... \n};\n".
    while (true) {
        const auto at = rest.find("\nconst ");
        if (at == std::string_view::npos) {
            break;
        }
        const auto open = rest.find("] = {\n", at);
        const auto close = rest.find("\n};\n", at);
        const auto bracket = rest.find('[', at);
        // The order must be name, bracket, opening brace, end. Otherwise the pieces could belong
        // to different arrays. A missing bracket is npos and so also greater than open.
        if (open == std::string_view::npos || close == std::string_view::npos || bracket > open ||
            open > close) {
            return std::nullopt;
        }
        std::string_view head = rest.substr(at + 7, bracket - at - 7);
        // The name follows the last space, so the type before it may be several words. With no
        // space, rfind gives npos, and adding 1 wraps to 0: the whole head is the name.
        const std::string_view name = head.substr(head.rfind(' ') + 1);
        const std::string_view body = rest.substr(open + 6, close - open - 6);
        if (name == stem + "_table") {
            for (const std::string_view item : SplitList(body)) {
                parts.Table.emplace_back(item);
            }
        } else if (name == stem + "_map") {
            if (!AppendNumbers(body, "0x", head.starts_with("uint16_t") ? 0xFFFF : 0xFF, parts.Map)) {
                return std::nullopt;
            }
        } else {
            std::vector<std::uint32_t> values;
            if (!AppendNumbers(body, "0x", 0xFF, values)) {
                return std::nullopt;
            }
            // The position must be noted before the bytes are added, or it would point past them.
            parts.LabelAt.emplace(std::string(name), parts.Stream.size());
            parts.Stream.insert(parts.Stream.end(), values.begin(), values.end());
        }
        rest = rest.substr(close + 3);
    }
    return Assemble(parts, spriteSize);
}

std::optional<ReadSprites> SplitSpriteBinary(std::span<const std::uint8_t> file, std::size_t spriteSize) {
    // The zero test comes first: it guards the division here and the loop's step below. An empty
    // file passes and gives no sprites.
    if (spriteSize == 0 || file.size() % spriteSize != 0) {
        return std::nullopt;
    }
    ReadSprites read;
    for (std::size_t at = 0; at < file.size(); at += spriteSize) {
        read.Sprites.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at),
                                  file.begin() + static_cast<std::ptrdiff_t>(at + spriteSize));
    }
    return read;
}

std::variant<ConvertedSheet, std::string> SheetOfSprites(const ReadSprites& read, int width, int height,
                                                         int colorCount, const SpriteLayout& layout,
                                                         int columns, int rows, SpriteOrder order) {
    const auto cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    const bool map = !read.Map.empty();
    // With a map, its entries fill the cells and the number of tiles is free, as one tile may be
    // named many times.
    const std::size_t have = map ? read.Map.size() : read.Sprites.size();
    if (have != cells) {
        return "the data holds " + std::to_string(have) + (map ? " map entries" : " sprites") +
               ", but a sheet of " + std::to_string(columns) + " x " + std::to_string(rows) +
               " sprites has " + std::to_string(cells);
    }
    ConvertedSheet sheet;
    sheet.CellWidth = width;
    sheet.CellHeight = height;
    sheet.Columns = columns;
    sheet.Rows = rows;
    sheet.ColorCount = colorCount;
    sheet.Masked = HasTransparency(layout);
    for (std::size_t n = 0; n < cells; ++n) {
        const std::size_t entry = map ? read.Map[n] : n;
        // Only a map can fail here; without one, the count check above already keeps n in range.
        if (entry >= read.Sprites.size()) {
            return "map entry " + std::to_string(n) + " names tile " + std::to_string(entry) +
                   ", beyond the " + std::to_string(read.Sprites.size()) + " tiles";
        }
        UnpackedSprite sprite = UnpackSprite(read.Sprites[entry], width, height, layout);
        SheetCell cell;
        // A map is always read row by row, whatever order says. On 3 columns by 2 rows, n = 4
        // lands at column 1, row 1 by rows, but at column 2, row 0 by columns.
        const bool byRows = map || order == SpriteOrder::Rows;
        cell.Column = static_cast<int>(byRows ? n % static_cast<std::size_t>(columns)
                                              : n / static_cast<std::size_t>(rows));
        cell.Row = static_cast<int>(byRows ? n / static_cast<std::size_t>(columns)
                                           : n % static_cast<std::size_t>(rows));
        cell.Levels = std::move(sprite.Levels);
        cell.Transparent = std::move(sprite.Transparent);
        sheet.Cells.push_back(std::move(cell));
    }
    return sheet;
}

} // namespace dithora
