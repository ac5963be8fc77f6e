/*
 * Turns exported layers back into usable data along two separate paths. The text path cuts
 * assembler text into lines and sorts them into labels, equates and data, collecting one byte
 * vector a layer. The binary path decompresses a file, checks the byte count, unpacks the bits
 * into codes, maps the codes to grays and fills a 24-bit bitmap. Bad input comes back as an empty
 * optional or an error string, so a caller must test the result before using it.
 */
#include "export/layer_reader.h"

#include "core/shade.h"
#include "export/export_texts.h"
#include "export/layers.h"
#include "export/rle.h"

#include <array>

namespace dithora {

namespace {

// Both letter cases count, so "$3c" and "$3C" read alike. The empty result keeps a bad digit apart
// from the digit 0.
std::optional<std::uint8_t> HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint8_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    return std::nullopt;
}

// "$hh,$hh,..." after the directive; false on anything else.
bool ParseDataBytes(std::string_view rest, std::vector<std::uint8_t>& out) {
    // The flag forces one pass even when rest is empty, so a directive with no bytes is refused. A
    // trailing separator is refused too: once it is removed, the same pass still demands a hex
    // mark.
    bool first = true;
    while (!rest.empty() || first) {
        if (!first) {
            if (!rest.starts_with(texts::ByteSeparator)) {
                return false;
            }
            rest.remove_prefix(texts::ByteSeparator.size());
        }
        first = false;
        // The length test comes before rest[0] and rest[1] are read, so a line cut off after the
        // mark or after one digit fails here.
        if (!rest.starts_with(texts::HexMark) || rest.size() < texts::HexMark.size() + 2) {
            return false;
        }
        rest.remove_prefix(texts::HexMark.size());
        const auto high = HexDigit(rest[0]);
        const auto low = HexDigit(rest[1]);
        if (!high || !low) {
            return false;
        }
        // For "$3C" the digits are 3 and 12, giving 3 << 4 | 12 = 60. Bytes appended before a
        // later failure stay in out, so the caller must drop the vector on false.
        out.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
        rest.remove_prefix(2);
    }
    return true;
}

// "NAME .equ 12" or "NAME equ 12" with NAME starting "symbol_"; the value at most 12 decimal digits.
std::optional<Equate> ParseEquate(std::string_view line, std::string_view symbol) {
    // An empty symbol refuses the line, so text read without a symbol can't hold equates. The size
    // test guards the index that looks for the underscore.
    if (symbol.empty() || !line.starts_with(symbol) || line.size() <= symbol.size() ||
        line[symbol.size()] != '_') {
        return std::nullopt;
    }
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos) {
        return std::nullopt;
    }
    // The rest keeps its leading blank, because the equate texts are matched from that blank on.
    std::string_view rest = line.substr(blank);
    if (rest.starts_with(texts::EquateZ80)) {
        rest.remove_prefix(texts::EquateZ80.size());
    } else if (rest.starts_with(texts::Equate68k)) {
        rest.remove_prefix(texts::Equate68k.size());
    } else {
        return std::nullopt;
    }
    // Twelve digits reach 999,999,999,999 at most, far inside 64 bits, so the loop below can't
    // overflow.
    if (rest.empty() || rest.size() > 12) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return Equate{std::string(line.substr(0, blank)), value};
}

} // namespace

// A last line without a newline is returned whole and leaves text empty, which ends a caller's
// loop. From "a\r\nb" the line is "a" and text becomes "b"; at most one "\r" is dropped.
std::string_view NextTextLine(std::string_view& text) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// Empty text gives an empty list of layers, not a failure. Equates are appended as they are met,
// so *equates may have grown even when a later line makes the result empty.
std::optional<std::vector<std::vector<std::uint8_t>>>
ParseAsmLayers(std::string_view text, std::string_view symbol, std::vector<Equate>* equates) {
    std::vector<std::vector<std::uint8_t>> layers;
    while (!text.empty()) {
        const std::string_view line = NextTextLine(text);
        if (line.empty() || line.starts_with(texts::CommentMark)) {
            continue;
        }
        if (line.ends_with(texts::LabelEnd)) {
            // The expected number is the count of layers so far plus one, so labels must run 1, 2,
            // 3 without gap, repeat or swap.
            if (line.substr(0, line.size() - texts::LabelEnd.size()) !=
                LayerLabelName(symbol, static_cast<int>(layers.size() + 1))) {
                return std::nullopt;
            }
            layers.emplace_back();
            continue;
        }
        // Equates are tried until the first label; after it, such a line falls through to the
        // directive test and is refused.
        if (layers.empty()) {
            if (const auto equate = ParseEquate(line, symbol)) {
                if (equates != nullptr) {
                    equates->push_back(*equate);
                }
                continue;
            }
        }
        std::string_view rest;
        if (line.starts_with(texts::DirectiveZ80)) {
            rest = line.substr(texts::DirectiveZ80.size());
        } else if (line.starts_with(texts::Directive68k)) {
            rest = line.substr(texts::Directive68k.size());
        } else {
            return std::nullopt;
        }
        // Data before the first label has no layer to go to. The emptiness test must come first,
        // as back() on an empty vector is undefined.
        if (layers.empty() || !ParseDataBytes(rest, layers.back())) {
            return std::nullopt;
        }
    }
    return layers;
}

// The held size is text rather than a number so that a caller can pass "more than N" when the true
// size is unknown.
std::string LayerSizeProblem(const std::string& held, int colorCount, int width, int height,
                             std::size_t expected) {
    return "the file holds " + held + " bytes of layers, but a " + std::to_string(width) + " x " +
           std::to_string(height) + " picture in " + std::to_string(colorCount) + " levels has " +
           std::to_string(expected);
}

// A 10 x 2 picture in 4 levels has 2 layers. Counted through the row ends, its 20 pixels take 3
// bytes a layer, 6 in all; with RowPad each row takes 2 bytes, giving 4 a layer and 8 in all.
std::size_t UnpackedSizeFor(int colorCount, int width, int height, const DataLayout& layout) {
    return LayerSizeFor(width, height, layout) * static_cast<std::size_t>(LayerCountFor(colorCount));
}

std::size_t LargestPackedSizeFor(TCompression compression, int colorCount, int width, int height,
                                 const DataLayout& layout) {
    const std::size_t plain = UnpackedSizeFor(colorCount, width, height, layout);
    switch (compression) {
    case TCompression::Rle:
        // The longest RLE stream of n bytes spends three bytes on each, a run of one.
        return plain * 3;
    case TCompression::Zx0:
        // A ZX0 stream spends the most on 2-byte copies from the farthest offsets (24 bits each), and
        // each layer's end marker takes 3 bytes at most.
        return plain * 2 + 3 * static_cast<std::size_t>(LayerCountFor(colorCount));
    case TCompression::None:
        break;
    }
    return plain;
}

// The flag chooses between RLE and plain; ZX0 needs the overload above.
std::size_t LargestPackedSizeFor(bool rle, int colorCount, int width, int height, const DataLayout& layout) {
    return LargestPackedSizeFor(rle ? TCompression::Rle : TCompression::None, colorCount, width, height,
                                layout);
}

std::variant<TBitmap, std::string> UnpackLayers(std::span<const std::uint8_t> file, bool rle, int colorCount,
                                                int width, int height, const DataLayout& layout) {
    return UnpackLayers(file, rle ? TCompression::Rle : TCompression::None, colorCount, width, height,
                        layout);
}

// Empty gray lists stand for the evenly spaced shades and for levels written as their own index.
std::variant<TBitmap, std::string> UnpackLayers(std::span<const std::uint8_t> file, TCompression compression,
                                                int colorCount, int width, int height,
                                                const DataLayout& layout) {
    return UnpackLayers(file, compression, colorCount, width, height, layout, UnpackGrays{});
}

std::variant<TBitmap, std::string> UnpackLayers(std::span<const std::uint8_t> file, TCompression compression,
                                                int colorCount, int width, int height,
                                                const DataLayout& layout, const UnpackGrays& grays) {
    const std::size_t expected = UnpackedSizeFor(colorCount, width, height, layout);
    const bool rle = compression == TCompression::Rle;
    auto decoded =
        DecompressLayers(file, compression, LayerSizeFor(width, height, layout), LayerCountFor(colorCount));
    if (!decoded) {
        return "the file is not a valid " + std::string(CompressionName(compression)) + " stream";
    }
    const std::vector<std::uint8_t> plain = std::move(*decoded);
    // This test must precede UnpackLevels, which throws on layers that are too short and would
    // ignore surplus bytes.
    if (plain.size() != expected) {
        // RLE decoding stops one byte past the limit, so for a longer stream the count is just a
        // lower bound and the message says "more than".
        const std::string held = plain.size() > expected && rle ? "more than " + std::to_string(expected)
                                                                : std::to_string(plain.size());
        return LayerSizeProblem(held, colorCount, width, height, expected);
    }
    const std::vector<std::uint8_t> codes = UnpackLevels(plain, colorCount, width, height, layout);
    // The shade of every code the layers can hold; a code that is no level's has none.
    constexpr int Unused = -1;
    // Entries are int so that -1 stays distinct from the grays 0 to 255. Eight entries cover codes
    // of up to three layers. With 3 levels written as 1,2,3, two layers can also hold code 0,
    // whose entry stays Unused.
    std::array<int, 1 << 3> shadeOfCode{};
    shadeOfCode.fill(Unused);
    for (int level = 0; level < colorCount; ++level) {
        const auto l = static_cast<std::size_t>(level);
        const int code = grays.LevelCodes.empty() ? level : grays.LevelCodes[l];
        shadeOfCode[static_cast<std::size_t>(code & 7)] =
            grays.LevelShades.empty() ? ShadeOfLevel(level, colorCount) : grays.LevelShades[l];
    }
    // Checking every pixel before the bitmap is made lets the drawing loop cast shades without a
    // test. In a picture 10 wide, pixel 23 is reported as 3,2.
    for (std::size_t pixel = 0; pixel < codes.size(); ++pixel) {
        if (shadeOfCode[codes[pixel] & 7] == Unused) {
            return "the layers hold the code " + std::to_string(codes[pixel]) + " at pixel " +
                   std::to_string(pixel % static_cast<std::size_t>(width)) + "," +
                   std::to_string(pixel / static_cast<std::size_t>(width)) + ", which is no level's code";
        }
    }
    TBitmap bitmap(width, height);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetHandleType(TBitmapHandleType::bmDIB);
    // The index runs on across rows, matching the order of codes: rows top first, with no gap
    // between them.
    std::size_t pixel = 0;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x, ++pixel) {
            const auto shade = static_cast<std::uint8_t>(shadeOfCode[codes[pixel] & 7]);
            // Three equal bytes make a gray whatever the order of the color channels.
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = shade;
        }
    }
    return bitmap;
}

} // namespace dithora
