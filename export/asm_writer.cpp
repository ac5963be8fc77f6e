/*
 * Turns layer bytes into assembler data lines and appends them to AsmText::Text. A caller starts
 * each layer with BeginLayer, then passes its bytes singly or in blocks; the Write functions serve
 * the file sink and the Append ones the clipboard sink, and they choose digit case and line start.
 * LineByteCount carries the place in the line from call to call, so a layer may be split between
 * calls anywhere.
 */
#include "export/asm_writer.h"

#include "export/data_names.h"
#include "export/export_texts.h"

#include <algorithm>
#include <string_view>

namespace dithora {

namespace {

constexpr char LowerHex[] = "0123456789abcdef";
constexpr char UpperHex[] = "0123456789ABCDEF";

// The prefix and two digits go through a 16-character buffer, so a line start can be at most 14
// characters long.
void AppendByte(AsmText& text, std::uint8_t byte, const char* digits, std::string_view lineStart) {
    const std::string_view prefix =
        text.LineByteCount % text.BytesPerLine == 0 ? lineStart : texts::ByteContinuation;
    char buffer[16];
    const std::size_t length = prefix.size();
    std::copy(prefix.begin(), prefix.end(), buffer);
    buffer[length] = digits[byte >> 4];
    buffer[length + 1] = digits[byte & 0x0F];
    text.Text.append(buffer, length + 2);
    ++text.LineByteCount;
}

// The per-byte rule in one pass: the output is sized for the worst case once, written through a
// pointer, then cut to what was written. column is LineByteCount modulo BytesPerLine.
void AppendBytes(AsmText& text, std::span<const std::uint8_t> bytes, const char* digits,
                 std::string_view lineStart) {
    if (bytes.empty()) {
        return;
    }
    const auto perLine = static_cast<std::size_t>(text.BytesPerLine);
    int column = text.LineByteCount % text.BytesPerLine;
    // Line starts among these bytes: at the first byte if column is 0, then every perLine bytes.
    const std::size_t firstStart = column == 0 ? 0 : perLine - static_cast<std::size_t>(column);
    // The division rounds up to count a line that is begun but not filled. With 8 bytes a line,
    // column 6 and 10 new bytes, firstStart is 2 and (10 - 2 + 7) / 8 gives 1 line start.
    const std::size_t lineStarts =
        bytes.size() > firstStart ? (bytes.size() - firstStart + perLine - 1) / perLine : 0;
    // Every byte is two digits after ",$" or after a line start, which is longer by lineStart.size() - 2.
    const std::size_t start = text.Text.size();
    // The size is exact, so the pointer below finishes at the end of the string; a change to what
    // the loop writes must be made here too.
    text.Text.resize(start + bytes.size() * 4 + lineStarts * (lineStart.size() - 2));
    char* out = text.Text.data() + start;
    for (const std::uint8_t byte : bytes) {
        if (column == 0) {
            out = std::copy(lineStart.begin(), lineStart.end(), out);
        } else {
            *out++ = ',';
            *out++ = '$';
        }
        *out++ = digits[byte >> 4];
        *out++ = digits[byte & 0x0F];
        if (++column == text.BytesPerLine) {
            column = 0;
        }
    }
    text.LineByteCount += static_cast<int>(bytes.size());
}

std::string_view FileLineStart(const AsmText& text) {
    return text.AsmDialect == DialectZ80 ? texts::FileLineStartZ80 : texts::FileLineStart68k;
}

std::string_view ClipboardLineStart(const AsmText& text) {
    return text.AsmDialect == DialectZ80 ? texts::ClipboardLineStartZ80 : texts::ClipboardLineStart68k;
}

} // namespace

// Raising the line length to 1 keeps the modulo and the divisions by BytesPerLine from dividing by
// zero.
AsmText::AsmText(AsmSink sink, TAsmDialect asmDialect, int bytesPerLine)
    : Sink(sink), AsmDialect(asmDialect), BytesPerLine(std::max(bytesPerLine, 1)) {}

void BeginLayer(AsmText& text, int n) {
    const bool file = text.Sink == AsmSink::File;
    if (text.Symbol.empty()) {
        text.Text += file ? texts::FileLayerLabel : texts::ClipboardLayerLabel;
        text.Text += std::to_string(n);
    } else {
        text.Text += texts::NamedLayerLabel;
        text.Text += LayerLabelName(text.Symbol, n);
    }
    text.Text += file ? texts::FileLayerLabelEnd : texts::ClipboardLayerLabelEnd;
    // Without this the next byte could continue after the label with a comma instead of opening a
    // data line.
    text.LineByteCount = 0;
}

void WriteAsmByte(AsmText& text, std::uint8_t byte) {
    AppendByte(text, byte, LowerHex, FileLineStart(text));
}

void AppendAsmByte(AsmText& text, std::uint8_t byte) {
    AppendByte(text, byte, UpperHex, ClipboardLineStart(text));
}

void WriteAsmBytes(AsmText& text, std::span<const std::uint8_t> bytes) {
    AppendBytes(text, bytes, LowerHex, FileLineStart(text));
}

void AppendAsmBytes(AsmText& text, std::span<const std::uint8_t> bytes) {
    AppendBytes(text, bytes, UpperHex, ClipboardLineStart(text));
}

void WriteClosingComment(AsmText& text, std::int64_t rawSize, std::int64_t encodedSize, int percent) {
    text.Text += texts::ClosingCommentStart;
    text.Text += std::to_string(rawSize);
    text.Text += texts::ClosingCommentCompressedTo;
    text.Text += std::to_string(encodedSize);
    text.Text += texts::ClosingCommentPercent;
    text.Text += std::to_string(percent);
    text.Text += texts::ClosingCommentEnd;
}

} // namespace dithora
