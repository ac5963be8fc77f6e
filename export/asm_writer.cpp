#include "export/asm_writer.h"

#include "export/export_texts.h"

#include <algorithm>
#include <string_view>

namespace dithora {

namespace {

constexpr char LowerHex[] = "0123456789abcdef";
constexpr char UpperHex[] = "0123456789ABCDEF";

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

} // namespace

AsmText::AsmText(AsmSink sink, int asmDialect, int bytesPerLine)
    : Sink(sink), AsmDialect(asmDialect), BytesPerLine(std::max(bytesPerLine, 1)) {}

void BeginLayer(AsmText& text, int n) {
    const bool file = text.Sink == AsmSink::File;
    text.Text += file ? texts::FileLayerLabel : texts::ClipboardLayerLabel;
    text.Text += std::to_string(n);
    text.Text += file ? texts::FileLayerLabelEnd : texts::ClipboardLayerLabelEnd;
    text.LineByteCount = 0;
}

void WriteAsmByte(AsmText& text, std::uint8_t byte) {
    AppendByte(text, byte, LowerHex,
               text.AsmDialect == 0 ? texts::FileLineStartZ80 : texts::FileLineStart68k);
}

void AppendAsmByte(AsmText& text, std::uint8_t byte) {
    AppendByte(text, byte, UpperHex,
               text.AsmDialect == 0 ? texts::ClipboardLineStartZ80 : texts::ClipboardLineStart68k);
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
