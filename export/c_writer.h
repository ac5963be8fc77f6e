#pragma once
// The layers as a C source, for C programs (gcc, SDCC for the Z80, compilers for the 68000):
//
//   #include <stdint.h>
//
//   enum {
//       NAME_width = 16,
//       ...
//   };
//
//   const uint8_t NAME_layer1[NAME_layer_size] = {
//       0x00, 0xff, ...            (12 bytes a line, lowercase hex)
//   };
//
// The sizes are enum constants named like the assembler equates (data_names.h); an RLE or ZX0 export
// adds NAME_layerN_length, the bytes of each layer's compressed data, which then sizes its array. Lines end
// with a line feed, the last one included.

#include "export/export_command.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dithora {

inline constexpr std::string_view DefaultCSymbol = "dithora";
inline constexpr int CBytesPerLine = 12;

// symbol: a valid symbol (IsValidSymbol), or empty for DefaultCSymbol.
std::string BuildCSource(const ExportPicture& picture, const DataLayout& layout, std::string_view symbol);

// The bytes of the arrays NAME_layer1, NAME_layer2, ... of such a source, in layer order; nothing if
// the text is not laid out as BuildCSource writes it.
std::optional<std::vector<std::vector<std::uint8_t>>> ParseCSourceLayers(std::string_view source,
                                                                         std::string_view symbol);

} // namespace dithora
