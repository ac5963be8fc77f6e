#pragma once
// Layers are the one-bit planes of LevelData. Layer n (numbered from 1) carries bit n - 1 of every
// level index. Byte j of a layer holds the pixels 8j .. 8j + 7 in LevelData order, counted straight
// through row ends; the first of them is bit 7. A set bit means dark. The last byte of a layer is
// completed with white pixels (zero bits) when the pixel count is not a multiple of 8.
// That is the default DataLayout; the overloads taking a layout place the pixels as it says.

#include "export/data_layout.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dithora {

// The fewest layers whose bits hold colorCount codes: 1 for 2 levels, 2 for 3 or 4, 3 for 5 to 8.
int LayerCountFor(int colorCount);
// Bytes of one layer: width x height / 8, rounded up.
std::size_t LayerSizeFor(int width, int height);
// Byte j of layer n (1-based) of these level indices; never reads past levelData's end.
std::uint8_t LayerByte(std::span<const std::uint8_t> levelData, int layer, std::size_t j);
// All layers, Layer1 first, each LayerSizeFor bytes: the plain binary export.
std::vector<std::uint8_t> PackLayers(std::span<const std::uint8_t> levelData, int colorCount);

// Bytes of one layer in this layout: LayerSizeFor(width, height), or ceil(width / 8) x height with
// RowPad.
std::size_t LayerSizeFor(int width, int height, const DataLayout& layout);
// All layers in this layout; levelData holds width x height level indices, rows top first.
std::vector<std::uint8_t> PackLayers(std::span<const std::uint8_t> levelData, int colorCount, int width,
                                     const DataLayout& layout);
// Layer n (1-based) of width x height level indices, rows top first, each row on ceil(width / 8)
// bytes of its own in this bit order (the last completed with zero bits): row y written at
// out + y x stride, nothing else written.
void PackLayerRows(std::span<const std::uint8_t> levels, int width, int height, int layer, BitOrder order,
                   std::uint8_t* out, std::size_t stride);
// The inverse: the width x height level indices that PackLayers' layers of this layout hold. layers
// must hold LayerCountFor(colorCount) x LayerSizeFor(width, height, layout) bytes; the padding bits are
// not read.
std::vector<std::uint8_t> UnpackLevels(std::span<const std::uint8_t> layers, int colorCount, int width,
                                       int height, const DataLayout& layout);

} // namespace dithora
