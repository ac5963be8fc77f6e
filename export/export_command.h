#pragma once
// The export command: turns the conversion state into one of the three targets and reports the
// outcome. It reaches the platform (save dialog, clipboard, message boxes) only through ExportHost,
// so the desktop program, the command line and the tests each plug in their own.

#include "core/conversion_state.h"
#include "export/compression.h"
#include "export/data_layout.h"
#include "export/export_target.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dithora {

struct ExportChoices {
    TExportTarget ExportTarget = TargetTextFile;
    TAsmDialect AsmDialect = DialectZ80;
    // Bytes a data line holds before the next one starts: the destination view's width / 8, never
    // below 1.
    int BytesPerLine = 16;
};

// Choices beyond the export dialog's, for callers that build data into a program (the command line).
// The defaults give exactly the dialog's export.
struct DataChoices {
    // Text targets: empty for the "LayerN:" labels alone; otherwise a valid symbol (IsValidSymbol)
    // that names the labels and heads the text with equates (data_names.h).
    std::string Symbol;
    // Text targets: end the text with a line break (assemblers warn about a last line without one).
    bool FinalNewline = false;
    // Where the pixels sit in the layer bytes, for every target and the RLE stream alike.
    DataLayout Layout;
    // Text targets: a C source (c_writer.h) instead of assembler text; FinalNewline has no effect, the
    // source ends with a line feed anyway, and an empty Symbol names it DefaultCSymbol.
    bool CSource = false;
};

// What one export produces before any of it leaves the program.
struct ExportProduct {
    // The text file's bytes (CR LF line ends), the clipboard text, or the binary file's bytes.
    std::string Data;
    std::int64_t RawSize = 0;                  // LayerSize x LayerCount
    std::int64_t EncodedSize = 0;              // compressed only
    int Percent = 0;                           // compressed only
    std::vector<std::int32_t> LayerEndOffsets; // compressed only, one per layer
};

// What the export reads of the conversion state: the picture's size, levels, compression flags and
// its ImageWidth x ImageHeight level indices.
struct ExportPicture {
    std::int32_t ImageWidth = 0;
    std::int32_t ImageHeight = 0;
    std::int32_t ColorCount = 2;
    bool RleCompressed = false;
    std::span<const std::uint8_t> LevelData; // at least ImageWidth x ImageHeight bytes
    bool Zx0Compressed = false;              // before RleCompressed
    // The code written into the layers for each level, ColorCount of them, distinct and below
    // 2^LayerCountFor(ColorCount); empty writes each level as itself.
    std::span<const std::uint8_t> LevelCodes = {};
};

// ZX0 when the picture asks for it, else RLE or none by RleCompressed.
TCompression CompressionOf(const ExportPicture& picture);

// The layers of a picture in this layout, Layer1 first, and the bytes each one holds; each pixel's
// bits are its level's code.
struct PackedLayers {
    std::vector<std::uint8_t> Bytes;
    std::size_t LayerSize = 0;
    int LayerCount = 0;
};
PackedLayers PackPicture(const ExportPicture& picture, const DataLayout& layout);

// A view of the state; throws std::logic_error if LevelData is shorter than the picture.
ExportPicture PictureOf(const TConversionState& state);

// Builds the target's bytes (an ExportTarget outside the three gives an empty product).
ExportProduct BuildExport(const ExportPicture& picture, const ExportChoices& choices,
                          const DataChoices& data = {});
ExportProduct BuildExport(const TConversionState& state, const ExportChoices& choices);

// The message box that reports a successful export; path is ignored for the clipboard.
UserMessage SuccessMessage(const ExportPicture& picture, const ExportChoices& choices,
                           const ExportProduct& product, const std::string& path);
UserMessage SuccessMessage(const TConversionState& state, const ExportChoices& choices,
                           const ExportProduct& product, const std::string& path);

class ExportHost {
public:
    virtual ~ExportHost() = default;
    // Runs the save dialog with this filter ("Asm Files (*.asm)|*.asm") and default extension
    // (".asm"), starting from the file name chosen last; the chosen full path, or nothing if cancelled.
    virtual std::optional<std::string> RunSaveDialog(const std::string& filter,
                                                     const std::string& defaultExt) = 0;
    // Puts plain text on the clipboard; throws the platform's exception if it can't be opened.
    virtual void SetClipboardText(const std::string& text) = 0;
    // A message box with OK and Cancel; the choice is ignored.
    virtual void ShowMessage(const UserMessage& message) = 0;
    // A failure's message box, with the system's reason ("(No such file or directory)") to show after
    // its text; a host that shows the text alone needn't override it.
    virtual void ShowFailure(const UserMessage& message, const std::string& reason) {
        (void)reason;
        ShowMessage(message);
    }
};

enum class ExportOutcome {
    NothingDone, // a target other than 0, 1, 2, or the save dialog cancelled: no message
    Exported,    // the success message was shown
    Failed,      // the opening or the writing message was shown; an atomic target is unchanged
};

// One whole export: dialog, build, write (through the file writer: atomically, or in place for the
// targets a new file can't stand in for; see file_writer.h), message. The clipboard's exception passes
// through, with no message shown.
ExportOutcome RunExport(const ExportPicture& picture, const ExportChoices& choices, ExportHost& host,
                        const DataChoices& data = {});
ExportOutcome RunExport(const TConversionState& state, const ExportChoices& choices, ExportHost& host);

// Hands data built elsewhere (sprites) to the target as RunExport hands its own: the clipboard, or
// the file the save dialog names (a C source's filter when cSource), written the same way and with the
// same failure messages; then the message success makes for the path (empty for the clipboard).
ExportOutcome DeliverExport(const std::string& data, TExportTarget target, bool cSource, ExportHost& host,
                            const std::function<UserMessage(const std::string& path)>& success);

} // namespace dithora
