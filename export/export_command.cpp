/*
 * Runs an export from the picture to the user: the pixels are packed into layers, compressed if
 * the picture says so, written as assembler text, C source or plain bytes, and delivered to the
 * clipboard or a file. PackPicture and CompressionOf feed BuildExport, which makes the data
 * without touching the host. RunExport adds the dialog, the writing and the messages, and
 * DeliverExport does the same for data that is already built. The TConversionState overloads go
 * through PictureOf.
 */
#include "export/export_command.h"

#include "export/asm_writer.h"
#include "export/c_writer.h"
#include "export/data_names.h"
#include "export/export_texts.h"
#include "export/layers.h"
#include "export/rle.h"
#include "file_writing/file_writer.h"
#include "file_writing/write_failure.h"

#include <cstring>
#include <stdexcept>

namespace dithora {

namespace {

bool IsKnownTarget(TExportTarget target) {
    return target == TargetTextFile || target == TargetClipboard || target == TargetBinaryFile;
}

// The layers as assembler text; layerEnds gives each layer's end in bytes (plain: multiples of the
// layer size; RLE: LayerEndOffsets).
std::string AsmTextOf(std::span<const std::uint8_t> bytes, const std::vector<std::size_t>& layerEnds,
                      const ExportChoices& choices, const std::string& symbol, AsmSink sink) {
    AsmText text(sink, choices.AsmDialect, choices.BytesPerLine);
    text.Symbol = symbol;
    // Every byte is at most 11 characters (a 68k line start and two digits), a label under 24.
    text.Text.reserve(bytes.size() * 4 +
                      (bytes.size() / static_cast<std::size_t>(text.BytesPerLine) + layerEnds.size()) * 7 +
                      layerEnds.size() * 24 + 96);
    std::size_t begin = 0;
    for (std::size_t n = 0; n < layerEnds.size(); ++n) {
        BeginLayer(text, static_cast<int>(n + 1));
        // The ends are offsets into the whole data, so each layer is the stretch from the previous
        // end: ends 96 and 192 give two layers of 96 bytes.
        const std::span<const std::uint8_t> layer = bytes.subspan(begin, layerEnds[n] - begin);
        if (sink == AsmSink::File) {
            WriteAsmBytes(text, layer);
        } else {
            AppendAsmBytes(text, layer);
        }
        begin = layerEnds[n];
    }
    // A member is not moved on return by itself, so without std::move the whole text would be
    // copied.
    return std::move(text.Text);
}

} // namespace

ExportPicture PictureOf(const TConversionState& state) {
    // Widened before the multiplication, so large sizes do not overflow int. A zero or negative
    // side counts as no pixels, which any LevelData satisfies.
    const std::size_t pixels =
        state.ImageWidth > 0 && state.ImageHeight > 0
            ? static_cast<std::size_t>(state.ImageWidth) * static_cast<std::size_t>(state.ImageHeight)
            : 0;
    if (state.LevelData.size() < pixels) {
        throw std::logic_error("LevelData is smaller than ImageWidth x ImageHeight");
    }
    // The values are matched to ExportPicture's fields by position, so their order here must
    // follow the struct. Level data beyond the picture's pixels is left out of the view.
    return {state.ImageWidth,
            state.ImageHeight,
            state.ColorCount,
            state.RleCompressed,
            std::span<const std::uint8_t>(state.LevelData).first(pixels),
            state.Zx0Compressed,
            state.LevelCodes};
}

// ZX0 wins when both flags are set. The building and the messages ask here rather than reading the
// flags, so they agree on the format.
TCompression CompressionOf(const ExportPicture& picture) {
    if (picture.Zx0Compressed) {
        return TCompression::Zx0;
    }
    return picture.RleCompressed ? TCompression::Rle : TCompression::None;
}

PackedLayers PackPicture(const ExportPicture& picture, const DataLayout& layout) {
    const std::size_t pixels =
        picture.ImageWidth > 0 && picture.ImageHeight > 0
            ? static_cast<std::size_t>(picture.ImageWidth) * static_cast<std::size_t>(picture.ImageHeight)
            : 0;
    if (picture.LevelData.size() < pixels) {
        throw std::logic_error("LevelData is smaller than ImageWidth x ImageHeight");
    }
    PackedLayers packed;
    packed.LayerSize = LayerSizeFor(picture.ImageWidth, picture.ImageHeight, layout);
    packed.LayerCount = LayerCountFor(picture.ColorCount);
    std::span<const std::uint8_t> codes = picture.LevelData.first(pixels);
    // Declared outside the block because codes may point into it until PackLayers has run.
    std::vector<std::uint8_t> coded;
    if (!picture.LevelCodes.empty()) {
        coded.reserve(pixels);
        for (const std::uint8_t level : codes) {
            // A level past the end of the table keeps its own number: with codes 0, 1, 3, 2 level
            // 2 becomes 3 and level 5 stays 5.
            coded.push_back(level < picture.LevelCodes.size() ? picture.LevelCodes[level] : level);
        }
        codes = coded;
    }
    packed.Bytes = PackLayers(codes, picture.ColorCount, picture.ImageWidth, layout);
    return packed;
}

ExportProduct BuildExport(const ExportPicture& picture, const ExportChoices& choices,
                          const DataChoices& data) {
    ExportProduct product;
    // An unknown target gives an empty product, and the default case further down can then only be
    // the binary file.
    if (!IsKnownTarget(choices.ExportTarget)) {
        return product;
    }
    const PackedLayers packed = PackPicture(picture, data.Layout);
    const std::vector<std::uint8_t>& layers = packed.Bytes;
    const std::size_t layerSize = packed.LayerSize;
    product.RawSize = static_cast<std::int64_t>(layers.size());

    std::span<const std::uint8_t> bytes = layers;
    std::vector<std::size_t> layerEnds;
    const TCompression compression = CompressionOf(picture);
    // Must live as long as bytes, which views either layers or this stream; declared inside the
    // block below it would be destroyed while still in use.
    CompressedLayers stream;
    if (compression != TCompression::None) {
        stream = CompressLayers(layers, layerSize, compression);
        product.EncodedSize = static_cast<std::int64_t>(stream.Bytes.size());
        product.Percent = product.RawSize > 0 ? CompressionPercent(product.EncodedSize, product.RawSize) : 0;
        product.LayerEndOffsets = stream.LayerEndOffsets;
        bytes = stream.Bytes;
        for (const std::int32_t end : stream.LayerEndOffsets) {
            layerEnds.push_back(static_cast<std::size_t>(end));
        }
    } else {
        for (int n = 1; n <= packed.LayerCount; ++n) {
            layerEnds.push_back(static_cast<std::size_t>(n) * layerSize);
        }
    }

    const bool text = choices.ExportTarget == TargetTextFile || choices.ExportTarget == TargetClipboard;
    // BuildCSource packs and compresses again from the picture; the sizes stored above are still
    // needed for the message. FinalNewline is not looked at, because the C source already ends
    // with a line feed.
    if (text && data.CSource) {
        product.Data = BuildCSource(picture, data.Layout, data.Symbol);
        return product;
    }
    if (text && !data.Symbol.empty()) {
        const auto equates = DataEquates(data.Symbol, picture.ImageWidth, picture.ImageHeight,
                                         picture.ColorCount, layerSize, product.LayerEndOffsets);
        // Breaks go between the equates only; the first layer's label text follows the last one
        // directly. Plain data has no LayerEndOffsets here, so no _end equates appear.
        for (std::size_t i = 0; i < equates.size(); ++i) {
            if (i > 0) {
                product.Data += texts::LineBreak;
            }
            product.Data += EquateLine(equates[i], choices.AsmDialect);
        }
    }
    switch (choices.ExportTarget) {
    case TargetTextFile: {
        product.Data += AsmTextOf(bytes, layerEnds, choices, data.Symbol, AsmSink::File);
        if (compression != TCompression::None) {
            AsmText comment(AsmSink::File, choices.AsmDialect, choices.BytesPerLine);
            WriteClosingComment(comment, product.RawSize, product.EncodedSize, product.Percent);
            product.Data += comment.Text;
        }
        break;
    }
    case TargetClipboard:
        product.Data += AsmTextOf(bytes, layerEnds, choices, data.Symbol, AsmSink::Clipboard);
        break;
    default:
        // From a pointer and a length: from the vector's iterators the string would be built twice.
        product.Data.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        break;
    }
    // A binary file is left alone, as an added line end would become part of its data.
    if (text && data.FinalNewline) {
        product.Data += texts::LineBreak;
    }
    return product;
}

ExportProduct BuildExport(const TConversionState& state, const ExportChoices& choices) {
    return BuildExport(PictureOf(state), choices);
}

// Percent and offsets come from product but the format from picture, so both must belong to the
// same export. The path is not used for the clipboard.
UserMessage SuccessMessage(const ExportPicture& picture, const ExportChoices& choices,
                           const ExportProduct& product, const std::string& path) {
    UserMessage message{{}, std::string(texts::CompletedCaption)};
    std::string& text = message.Text;
    const TCompression compression = CompressionOf(picture);
    if (compression == TCompression::None) {
        if (choices.ExportTarget == TargetClipboard) {
            text = texts::ExportedToClipboard;
        } else {
            text = texts::ExportedAt;
            text += path;
        }
        return message;
    }
    const bool zx0 = compression == TCompression::Zx0;
    text = texts::RleThe;
    text += std::to_string(product.Percent);
    if (choices.ExportTarget == TargetClipboard) {
        text += zx0 ? texts::Zx0ExportedToClipboard : texts::RleExportedToClipboard;
        return message;
    }
    text += zx0 ? texts::Zx0ExportedAt : texts::RleExportedAt;
    text += path;
    if (choices.ExportTarget == TargetBinaryFile) {
        // Binary data carries no labels, so the message tells the user where the layers end. The
        // numbers are byte offsets just past each layer, not lengths.
        for (std::size_t n = 0; n < product.LayerEndOffsets.size(); ++n) {
            text += texts::LayerOffsetStart;
            text += std::to_string(n + 1);
            text += texts::LayerOffsetEquals;
            text += std::to_string(product.LayerEndOffsets[n]);
        }
    }
    return message;
}

UserMessage SuccessMessage(const TConversionState& state, const ExportChoices& choices,
                           const ExportProduct& product, const std::string& path) {
    return SuccessMessage(PictureOf(state), choices, product, path);
}

namespace {

// The save dialog for a file target, with its filter and extension.
std::optional<std::string> AskForFile(ExportHost& host, TExportTarget target, bool cSource) {
    // cSource counts for text files only; a binary export gets the binary filter even when it is
    // set.
    const bool text = target == TargetTextFile;
    const bool c = text && cSource;
    return host.RunSaveDialog(std::string(c      ? texts::CFilter
                                          : text ? texts::AsmFilter
                                                 : texts::BinaryFilter),
                              std::string(c      ? texts::CDefaultExt
                                          : text ? texts::AsmDefaultExt
                                                 : texts::BinaryDefaultExt));
}

// Writes the file (file_writer.h); on failure shows why, with the system's reason, and gives false.
bool WriteOrReport(ExportHost& host, const std::string& path, const std::string& data) {
    const FileWriteStatus status = WriteFileSafely(path, data);
    if (const auto failure = FileWriteFailureText(status.Result, path)) {
        std::string reason;
        // With no system error number the reason stays empty; strerror(0) would describe an
        // absence of error as the cause.
        if (status.SystemError != 0) {
            reason = '(';
            reason += std::strerror(status.SystemError);
            reason += ')';
        }
        host.ShowFailure({*failure, std::string(texts::OopsCaption)}, reason);
        return false;
    }
    return true;
}

} // namespace

ExportOutcome RunExport(const ExportPicture& picture, const ExportChoices& choices, ExportHost& host,
                        const DataChoices& data) {
    if (!IsKnownTarget(choices.ExportTarget)) {
        return ExportOutcome::NothingDone;
    }
    if (choices.ExportTarget == TargetClipboard) {
        const ExportProduct product = BuildExport(picture, choices, data);
        host.SetClipboardText(product.Data); // may throw: then no message
        host.ShowMessage(SuccessMessage(picture, choices, product, {}));
        return ExportOutcome::Exported;
    }

    // Asked before the building, so a cancelled dialog costs no packing or compressing.
    const std::optional<std::string> path = AskForFile(host, choices.ExportTarget, data.CSource);
    if (!path) {
        return ExportOutcome::NothingDone;
    }
    // Built in full before writing starts, so an exception from PackPicture leaves the file as it
    // was.
    const ExportProduct product = BuildExport(picture, choices, data);
    if (!WriteOrReport(host, *path, product.Data)) {
        return ExportOutcome::Failed;
    }
    host.ShowMessage(SuccessMessage(picture, choices, product, *path));
    return ExportOutcome::Exported;
}

// success is called only after the data has been delivered, with an empty path for the clipboard;
// a cancelled dialog or failed write does not call it.
ExportOutcome DeliverExport(const std::string& data, TExportTarget target, bool cSource, ExportHost& host,
                            const std::function<UserMessage(const std::string& path)>& success) {
    if (!IsKnownTarget(target)) {
        return ExportOutcome::NothingDone;
    }
    if (target == TargetClipboard) {
        host.SetClipboardText(data); // may throw: then no message
        host.ShowMessage(success({}));
        return ExportOutcome::Exported;
    }
    const std::optional<std::string> path = AskForFile(host, target, cSource);
    if (!path) {
        return ExportOutcome::NothingDone;
    }
    if (!WriteOrReport(host, *path, data)) {
        return ExportOutcome::Failed;
    }
    host.ShowMessage(success(*path));
    return ExportOutcome::Exported;
}

// The picture views the state's LevelData for the whole call, the save dialog included, so that
// vector must not be resized or freed while the host runs.
ExportOutcome RunExport(const TConversionState& state, const ExportChoices& choices, ExportHost& host) {
    return RunExport(PictureOf(state), choices, host);
}

} // namespace dithora
