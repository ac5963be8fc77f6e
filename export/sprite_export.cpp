#include "export/sprite_export.h"

#include "export/data_names.h"

#include <map>
#include <span>

namespace dithora {

namespace {

constexpr char LowerHex[] = "0123456789abcdef";
constexpr char UpperHex[] = "0123456789ABCDEF";

std::string Stem(const SpriteTextChoices& choices) {
    return choices.Symbol.empty() ? std::string(DefaultSpriteSymbol) : choices.Symbol;
}

bool WideMap(const SpriteGroups& groups) {
    return groups.Written.size() > 256;
}

std::vector<Equate> SpriteEquates(const SpriteSheetData& sheet, const SpriteGroups& groups,
                                  const SpriteTextChoices& choices) {
    const std::string stem = Stem(choices);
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

// Hex digits of a value, most significant first.
std::string Hex(std::uint32_t value, int digits, const char* set) {
    std::string out(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = set[value & 0xF];
        value >>= 4;
    }
    return out;
}

// The label names of each table entry.
std::vector<std::string> TableLabels(const SpriteGroups& groups, std::string_view stem) {
    std::vector<std::string> labels;
    labels.reserve(groups.Table.size());
    for (const std::size_t entry : groups.Table) {
        labels.push_back(SpriteLabel(stem, groups.LabelNumbers[entry]));
    }
    return labels;
}

class AsmLines {
public:
    AsmLines(TAsmDialect dialect, bool uppercase)
        : dialect_(dialect), digits_(uppercase ? UpperHex : LowerHex) {}

    void Line(const std::string& text) {
        out_ += text;
        out_ += "\r\n";
    }
    void Label(const std::string& name) { Line(name + ":"); }
    void Bytes(std::span<const std::uint8_t> bytes) {
        out_ += dialect_ == DialectZ80 ? " .db " : " dc.b ";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char digits[] = {',', '$', digits_[bytes[i] >> 4], digits_[bytes[i] & 0x0F]};
            // The first byte of a line has no comma before it.
            out_.append(i == 0 ? digits + 1 : digits, i == 0 ? 3 : 4);
        }
        out_ += "\r\n";
    }
    void Words(std::span<const std::size_t> values) {
        std::string line = dialect_ == DialectZ80 ? " .dw " : " dc.w ";
        for (std::size_t i = 0; i < values.size(); ++i) {
            line += (i == 0 ? "$" : ",$") + Hex(static_cast<std::uint32_t>(values[i]), 4, digits_);
        }
        Line(line);
    }
    void Pointers(std::span<const std::string> labels) {
        std::string line = dialect_ == DialectZ80 ? " .dw " : " dc.l ";
        for (std::size_t i = 0; i < labels.size(); ++i) {
            line += (i == 0 ? "" : ",") + labels[i];
        }
        Line(line);
    }
    std::string Take(bool finalNewline) {
        if (!finalNewline && out_.ends_with("\r\n")) {
            out_.resize(out_.size() - 2);
        }
        return std::move(out_);
    }

private:
    TAsmDialect dialect_;
    const char* digits_;
    std::string out_;
};

void AppendCBytes(std::string& out, std::span<const std::uint8_t> bytes, std::size_t perLine) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += i % perLine == 0 ? "    " : " ";
        out += "0x" + Hex(bytes[i], 2, LowerHex);
        out += i + 1 < bytes.size() ? "," : "";
        if ((i + 1) % perLine == 0 || i + 1 == bytes.size()) {
            out += '\n';
        }
    }
}

} // namespace

std::string SpriteLabel(std::string_view symbol, std::size_t n) {
    return std::string(symbol) + "_" + std::to_string(n);
}

std::string SpritePlaneLabel(std::string_view symbol, std::size_t n, int plane) {
    return SpriteLabel(symbol, n) + "_" + PlaneName(plane);
}

void AppendSheet(SpriteSheetData& data, const ConvertedSheet& sheet) {
    data.Width = sheet.CellWidth;
    data.Height = sheet.CellHeight;
    data.ColorCount = sheet.ColorCount;
    data.MapWidth = sheet.Columns;
    data.MapHeight = sheet.Rows;
    data.Sprites.reserve(data.Sprites.size() + sheet.Cells.size());
    for (const SheetCell& cell : sheet.Cells) {
        data.Sprites.push_back(
            PackSprite(cell.Levels, cell.Transparent, data.Width, data.Height, data.Layout));
    }
}

SpriteGroups GroupSprites(const std::vector<std::vector<std::uint8_t>>& sprites, SpriteGrouping grouping) {
    SpriteGroups groups;
    if (grouping == SpriteGrouping::Every) {
        for (std::size_t n = 0; n < sprites.size(); ++n) {
            groups.Written.push_back(n);
            groups.Table.push_back(n);
            groups.LabelNumbers.push_back(n);
        }
        return groups;
    }
    // Each distinct sprite's place in Written, found by its bytes.
    std::map<std::span<const std::uint8_t>, std::size_t,
             decltype([](std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
                 return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
             })>
        seen;
    std::vector<std::size_t> uniqueOfCell;
    uniqueOfCell.reserve(sprites.size());
    for (std::size_t n = 0; n < sprites.size(); ++n) {
        const auto [at, added] =
            seen.emplace(std::span<const std::uint8_t>(sprites[n]), groups.Written.size());
        if (added) {
            groups.Written.push_back(n);
            groups.LabelNumbers.push_back(grouping == SpriteGrouping::TileMap ? groups.Written.size() - 1
                                                                              : n);
        }
        uniqueOfCell.push_back(at->second);
    }
    if (grouping == SpriteGrouping::Dedup) {
        groups.Table = std::move(uniqueOfCell);
    } else {
        for (std::size_t t = 0; t < groups.Written.size(); ++t) {
            groups.Table.push_back(t);
        }
        groups.Map = std::move(uniqueOfCell);
    }
    return groups;
}

std::string BuildSpriteAsm(const SpriteSheetData& sheet, const SpriteTextChoices& choices) {
    const std::string stem = Stem(choices);
    const SpriteGroups groups = GroupSprites(sheet.Sprites, choices.Grouping);
    AsmLines lines(choices.AsmDialect, choices.Uppercase);
    for (const Equate& equate : SpriteEquates(sheet, groups, choices)) {
        lines.Line(EquateLine(equate, choices.AsmDialect));
    }
    lines.Line("");
    lines.Label(stem + "_table");
    const std::vector<std::string> labels = TableLabels(groups, stem);
    for (std::size_t i = 0; i < labels.size(); i += TableEntriesPerLine) {
        lines.Pointers(std::span(labels).subspan(i, std::min(TableEntriesPerLine, labels.size() - i)));
    }
    if (choices.Grouping == SpriteGrouping::TileMap) {
        lines.Line("");
        lines.Label(stem + "_map");
        const auto across = static_cast<std::size_t>(std::max(sheet.MapWidth, 1));
        for (std::size_t at = 0; at < groups.Map.size(); at += across) {
            const auto row = std::span(groups.Map).subspan(at, std::min(across, groups.Map.size() - at));
            if (WideMap(groups)) {
                lines.Words(row);
            } else {
                std::vector<std::uint8_t> narrow(row.begin(), row.end());
                lines.Bytes(narrow);
            }
        }
    }
    const std::size_t rowBytes = SpriteRowBytes(sheet.Width);
    const std::size_t planeBytes = rowBytes * static_cast<std::size_t>(sheet.Height);
    for (std::size_t w = 0; w < groups.Written.size(); ++w) {
        const std::vector<std::uint8_t>& bytes = sheet.Sprites[groups.Written[w]];
        const std::size_t n = groups.LabelNumbers[w];
        lines.Line("");
        lines.Label(SpriteLabel(stem, n));
        for (std::size_t at = 0; at < bytes.size(); at += rowBytes) {
            if (sheet.Layout.Interleave == PlaneInterleave::Plane && at % planeBytes == 0) {
                lines.Label(SpritePlaneLabel(stem, n, sheet.Layout.Planes[at / planeBytes]));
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
    std::string out = "#include <stdint.h>\n\nenum {\n";
    for (std::size_t i = 0; i < constants.size(); ++i) {
        out += "    " + constants[i].Name + " = " + std::to_string(constants[i].Value);
        out += i + 1 < constants.size() ? ",\n" : "\n";
    }
    out += "};\n";
    const std::size_t rowBytes = SpriteRowBytes(sheet.Width);
    const std::size_t planeBytes = rowBytes * static_cast<std::size_t>(sheet.Height);
    for (std::size_t w = 0; w < groups.Written.size(); ++w) {
        const std::size_t n = groups.LabelNumbers[w];
        const std::string name = SpriteLabel(stem, n);
        out += "\nconst uint8_t " + name + "[" + stem + "_sprite_size] = {\n";
        AppendCBytes(out, sheet.Sprites[groups.Written[w]], std::max<std::size_t>(rowBytes, 1));
        out += "};\n";
        if (sheet.Layout.Interleave == PlaneInterleave::Plane) {
            for (std::size_t p = 0; p < sheet.Layout.Planes.size(); ++p) {
                out += "#define " + SpritePlaneLabel(stem, n, sheet.Layout.Planes[p]) + " (" + name + " + " +
                       std::to_string(p * planeBytes) + ")\n";
            }
        }
    }
    out += "\nconst uint8_t *const " + stem + "_table[" + stem + "_count] = {\n";
    const std::vector<std::string> labels = TableLabels(groups, stem);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        out += i % TableEntriesPerLine == 0 ? "    " : " ";
        out += labels[i] + (i + 1 < labels.size() ? "," : "");
        if ((i + 1) % TableEntriesPerLine == 0 || i + 1 == labels.size()) {
            out += '\n';
        }
    }
    out += "};\n";
    if (choices.Grouping == SpriteGrouping::TileMap) {
        const bool wide = WideMap(groups);
        out += std::string("\nconst ") + (wide ? "uint16_t " : "uint8_t ") + stem + "_map[" + stem +
               "_map_width * " + stem + "_map_height] = {\n";
        const auto across = static_cast<std::size_t>(std::max(sheet.MapWidth, 1));
        for (std::size_t i = 0; i < groups.Map.size(); ++i) {
            out += i % across == 0 ? "    " : " ";
            out += "0x" + Hex(static_cast<std::uint32_t>(groups.Map[i]), wide ? 4 : 2, LowerHex);
            out += i + 1 < groups.Map.size() ? "," : "";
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
        out.append(reinterpret_cast<const char*>(sprite.data()), sprite.size());
    }
    return out;
}

} // namespace dithora
