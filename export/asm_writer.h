#pragma once
// The assembler text writer: layer labels and data lines in the Z80 (".db") or 68k ("dc.b") dialect,
// into the text file's bytes (file sink) or the clipboard text (clipboard sink). The two sinks differ
// in the digits' case, the label's line end and the closing comment (file only).
//
// A data line holds BytesPerLine bytes of the byte stream (raw layer bytes or RLE bytes), not of a
// picture row; the last line of a layer may hold fewer. LineByteCount restarts at each layer, so the
// first byte of every layer begins a line.

#include "export/export_target.h"

#include <cstdint>
#include <span>
#include <string>

namespace dithora {

enum class AsmSink { File, Clipboard };

struct AsmText {
    AsmText(AsmSink sink, TAsmDialect asmDialect, int bytesPerLine);

    AsmSink Sink;
    TAsmDialect AsmDialect; // DialectZ80, anything else 68k
    int BytesPerLine;       // at least 1
    int LineByteCount = 0;  // bytes written since the current layer began
    std::string Text;       // the file's bytes (CR LF line ends) or the clipboard text
    // The labels' stem: empty for "LayerN:", otherwise "Symbol_layerN:".
    std::string Symbol;
};

// Writes the label of layer n (1-based) and starts the layer's byte count from 0.
void BeginLayer(AsmText& text, int n);
// One byte, file sink: "\r\n .db $hh" / "\r\n dc.b $hh" at a line start, ",$hh" otherwise.
void WriteAsmByte(AsmText& text, std::uint8_t byte);
// One byte, clipboard sink: the same with uppercase digits.
void AppendAsmByte(AsmText& text, std::uint8_t byte);
// Many bytes at once, the same text as one WriteAsmByte / AppendAsmByte call per byte.
void WriteAsmBytes(AsmText& text, std::span<const std::uint8_t> bytes);
void AppendAsmBytes(AsmText& text, std::span<const std::uint8_t> bytes);
// After the last layer of an RLE text file.
void WriteClosingComment(AsmText& text, std::int64_t rawSize, std::int64_t encodedSize, int percent);

} // namespace dithora
