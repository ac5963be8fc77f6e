#pragma once
// Reading exports back: the layer bytes that assembler text or a binary file holds, used to verify a
// written export and to turn a binary export back into a picture.

#include "cli/options.h"
#include "platform/bitmap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dithora::cli {

// The bytes of each layer of assembler text (file or clipboard form, either dialect): every "$hh" of
// the data lines, split at the "LayerN:" labels. Nothing if a line is neither a label, a data line,
// a comment nor empty, or a byte is not two hex digits.
std::optional<std::vector<std::vector<std::uint8_t>>> ParseAsmLayers(std::string_view text);

// Checks an export as written against the packed layers (PackLayers: layerCount layers one after
// another). Nothing when it holds exactly those layers, otherwise what is wrong.
std::optional<std::string> CheckExport(std::string_view written, OutputFormat format, bool rle,
                                       std::span<const std::uint8_t> layers, int layerCount);

// The picture a binary export holds, in the shades of the destination view: level index L of
// colorCount levels shows as q x (255 / (colorCount - 1)) with q = colorCount - 1 - L. The error text
// when the file is not such an export (a broken RLE stream, or the wrong number of bytes).
std::variant<TBitmap, std::string> UnpackLayers(std::span<const std::uint8_t> file, bool rle, int colorCount,
                                                int width, int height);

} // namespace dithora::cli
