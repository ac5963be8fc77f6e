#pragma once
// The export's inverse: the layer bytes that exported assembler text holds, and the picture that the
// layers of a binary export hold. Beside the writer (asm_writer) and the packer (layers) they invert,
// and reading the same text pieces (export_texts.h).

#include "export/compression.h"
#include "export/data_layout.h"
#include "export/data_names.h"
#include "pictures/bitmap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dithora {

// The next line of text without its "\n" or "\r\n"; text moves past it.
std::string_view NextTextLine(std::string_view& text);

// The bytes of each layer of assembler text (file or clipboard form, either dialect): every "$hh" of
// the data lines, split at the "LayerN:" labels. Nothing if a line is neither a label, a data line,
// a comment nor empty, or a byte is not two hex digits.
// With a symbol the labels are "symbol_layerN:" and equate lines ("symbol_... .equ N" or
// "symbol_... equ N") may come before the first label; they go to *equates when it is given.
std::optional<std::vector<std::vector<std::uint8_t>>>
ParseAsmLayers(std::string_view text, std::string_view symbol = {}, std::vector<Equate>* equates = nullptr);

// The bytes of layers a binary export of a width x height picture in colorCount levels holds, and the
// most bytes its file can have (an RLE stream spends at most three bytes on each byte of layers, a
// ZX0 stream less than two).
std::size_t UnpackedSizeFor(int colorCount, int width, int height, const DataLayout& layout = {});
std::size_t LargestPackedSizeFor(TCompression compression, int colorCount, int width, int height,
                                 const DataLayout& layout = {});
std::size_t LargestPackedSizeFor(bool rle, int colorCount, int width, int height,
                                 const DataLayout& layout = {});

// "the file holds <held> bytes of layers, but a W x H picture in N levels has <expected>".
std::string LayerSizeProblem(const std::string& held, int colorCount, int width, int height,
                             std::size_t expected);

// The picture a binary export holds, in the shades of the destination view (ShadeOfLevel). The error
// text when the file is not such an export (a broken RLE stream, or the wrong number of bytes); an
// RLE stream is decoded no further than one byte past the layers' size.
// The layers are read in the given layout.
std::variant<TBitmap, std::string> UnpackLayers(std::span<const std::uint8_t> file, TCompression compression,
                                                int colorCount, int width, int height,
                                                const DataLayout& layout = {});

// The gray each level shows and the code each is written as, for reading layers back.
struct UnpackGrays {
    std::span<const std::uint8_t> LevelShades; // white first, colorCount; empty: ShadeOfLevel's
    std::span<const std::uint8_t> LevelCodes;  // colorCount distinct codes; empty: each level itself
};
// The same, each pixel's code read as the level it is the code of, shown in its shade; a code that
// is no level's is an error naming it and the first pixel that holds it.
std::variant<TBitmap, std::string> UnpackLayers(std::span<const std::uint8_t> file, TCompression compression,
                                                int colorCount, int width, int height,
                                                const DataLayout& layout, const UnpackGrays& grays);
std::variant<TBitmap, std::string> UnpackLayers(std::span<const std::uint8_t> file, bool rle, int colorCount,
                                                int width, int height, const DataLayout& layout = {});

} // namespace dithora
