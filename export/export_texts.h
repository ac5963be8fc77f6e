#pragma once
// Every text the export writes or shows, in one place. Line ends are spelled out: the text file holds
// CR LF on every operating system, and the clipboard text builds its own CR LF.

#include "file_writing/write_texts.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace dithora::texts {

namespace detail {
// The characters of Parts one after another, NUL-terminated, made when the program is compiled.
template <const std::string_view&... Parts> struct TJoined {
    static constexpr std::size_t Size = (Parts.size() + ...);
    static constexpr std::array<char, Size + 1> Chars = [] {
        std::array<char, Size + 1> chars{};
        std::size_t at = 0;
        ((std::copy(Parts.begin(), Parts.end(), chars.begin() + static_cast<std::ptrdiff_t>(at)),
          at += Parts.size()),
         ...);
        return chars;
    }();
    static constexpr std::string_view Value{Chars.data(), Size};
};
} // namespace detail

// The pieces of assembler text, each written once: the writer joins them, the reader (layer_reader)
// looks for them.
inline constexpr std::string_view LineBreak = "\r\n";
inline constexpr std::string_view LayerWord = "Layer"; // then n, then LabelEnd
inline constexpr std::string_view LabelEnd = ":";
inline constexpr std::string_view DirectiveZ80 = " .db ";
inline constexpr std::string_view Directive68k = " dc.b ";
inline constexpr std::string_view HexMark = "$"; // then two hex digits
inline constexpr std::string_view ByteSeparator = ",";
inline constexpr std::string_view CommentMark = ";";
inline constexpr std::string_view TotalCompression = " Total compression: ";

// Assembler text, file sink (lowercase hex digits follow the "$").
inline constexpr std::string_view FileLayerLabel =
    detail::TJoined<LineBreak, LineBreak, LayerWord>::Value; // then n, then FileLayerLabelEnd
inline constexpr std::string_view FileLayerLabelEnd = LabelEnd;
inline constexpr std::string_view FileLineStartZ80 = detail::TJoined<LineBreak, DirectiveZ80, HexMark>::Value;
inline constexpr std::string_view FileLineStart68k = detail::TJoined<LineBreak, Directive68k, HexMark>::Value;
// "\n\n; Total compression: %i bytes compressed to %i (%i%% smaller)"
inline constexpr std::string_view ClosingCommentStart =
    detail::TJoined<LineBreak, LineBreak, CommentMark, TotalCompression>::Value;
inline constexpr std::string_view ClosingCommentCompressedTo = " bytes compressed to ";
inline constexpr std::string_view ClosingCommentPercent = " (";
inline constexpr std::string_view ClosingCommentEnd = "% smaller)";

// Assembler text, clipboard sink (uppercase hex digits follow the "$"): the label ends its own line.
inline constexpr std::string_view ClipboardLayerLabel = FileLayerLabel;
inline constexpr std::string_view ClipboardLayerLabelEnd = detail::TJoined<LabelEnd, LineBreak>::Value;
inline constexpr std::string_view ClipboardLineStartZ80 = FileLineStartZ80;
inline constexpr std::string_view ClipboardLineStart68k = FileLineStart68k;

// Both sinks: the line breaks before a label named from the user's symbol (then NAME_layerN and the
// sink's label end), between equate lines, and at the very end when a final line break is asked for.
inline constexpr std::string_view NamedLayerLabel = detail::TJoined<LineBreak, LineBreak>::Value;
// An equate line: NAME, the dialect's word, the value in decimal.
inline constexpr std::string_view EquateZ80 = " .equ ";
inline constexpr std::string_view Equate68k = " equ ";

// Both sinks: every byte of a line but the first.
inline constexpr std::string_view ByteContinuation = detail::TJoined<ByteSeparator, HexMark>::Value;

// Save dialog settings.
inline constexpr std::string_view AsmFilter = "Asm Files (*.asm)|*.asm";
inline constexpr std::string_view AsmDefaultExt = ".asm";
inline constexpr std::string_view BinaryFilter = "Binary Files (*.bin)|*.bin";
inline constexpr std::string_view BinaryDefaultExt = ".bin";
inline constexpr std::string_view CFilter = "C Files (*.c)|*.c";
inline constexpr std::string_view CDefaultExt = ".c";

// Message boxes.
inline constexpr std::string_view CompletedCaption = "Completed..";
inline constexpr std::string_view OopsCaption = "Oops!";
inline constexpr std::string_view ExportedAt = "The file has been successfully exported at ";
inline constexpr std::string_view ExportedToClipboard =
    "The file has been successfully exported to the clipboard. Just press Ctrl-V to paste the text data to "
    "your location of choice.";
inline constexpr std::string_view RleThe = "The ";
inline constexpr std::string_view RleExportedAt =
    "% smaller compressed RLE file has been successfully exported at ";
inline constexpr std::string_view RleExportedToClipboard =
    "% smaller compressed RLE file has been successfully exported to the clipboard. Simply press Ctrl-V to "
    "paste "
    "the text data to your location of choice.";
inline constexpr std::string_view Zx0ExportedAt =
    "% smaller compressed ZX0 file has been successfully exported at ";
inline constexpr std::string_view Zx0ExportedToClipboard =
    "% smaller compressed ZX0 file has been successfully exported to the clipboard. Simply press Ctrl-V to "
    "paste the text data to your location of choice.";
inline constexpr std::string_view LayerOffsetStart = "\nByte offset at the end of Layer"; // then n
inline constexpr std::string_view LayerOffsetEquals = " = ";                              // then the offset

} // namespace dithora::texts
