#pragma once
// Every text the export writes or shows, in one place. Line ends are spelled out: the text file holds
// CR LF on every operating system, and the clipboard text builds its own CR LF.

#include <string_view>

namespace dithora::texts {

// Assembler text, file sink (lowercase hex digits follow the "$").
inline constexpr std::string_view FileLayerLabel = "\r\n\r\nLayer"; // then n, then FileLayerLabelEnd
inline constexpr std::string_view FileLayerLabelEnd = ":";
inline constexpr std::string_view FileLineStartZ80 = "\r\n .db $";
inline constexpr std::string_view FileLineStart68k = "\r\n dc.b $";
// "\n\n; Total compression: %i bytes compressed to %i (%i%% smaller)"
inline constexpr std::string_view ClosingCommentStart = "\r\n\r\n; Total compression: ";
inline constexpr std::string_view ClosingCommentCompressedTo = " bytes compressed to ";
inline constexpr std::string_view ClosingCommentPercent = " (";
inline constexpr std::string_view ClosingCommentEnd = "% smaller)";

// Assembler text, clipboard sink (uppercase hex digits follow the "$").
inline constexpr std::string_view ClipboardLayerLabel = "\r\n\r\nLayer";
inline constexpr std::string_view ClipboardLayerLabelEnd = ":\r\n";
inline constexpr std::string_view ClipboardLineStartZ80 = "\r\n .db $";
inline constexpr std::string_view ClipboardLineStart68k = "\r\n dc.b $";

// Both sinks: every byte of a line but the first.
inline constexpr std::string_view ByteContinuation = ",$";

// Save dialog settings.
inline constexpr std::string_view AsmFilter = "Asm Files (*.asm)|*.asm";
inline constexpr std::string_view AsmDefaultExt = ".asm";
inline constexpr std::string_view BinaryFilter = "Binary Files (*.bin)|*.bin";
inline constexpr std::string_view BinaryDefaultExt = ".bin";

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
inline constexpr std::string_view LayerOffsetStart = "\nByte offset at the end of Layer"; // then n
inline constexpr std::string_view LayerOffsetEquals = " = ";                              // then the offset
inline constexpr std::string_view OpenFailed = "There was an error opening the file for writing operations";
inline constexpr std::string_view WriteFailed = "There was an error writing the file "; // then the path

} // namespace dithora::texts
