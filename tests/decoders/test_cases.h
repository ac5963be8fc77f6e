#pragma once
// Pictures exported for the decoder tests, and their exports: the plain layers and the RLE stream,
// made by the program's own layer packer and encoder.

#include "export/rle.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace dithora::test {

struct TPicture {
    std::string Name;
    int Width;
    int Height;
    int ColorCount;
    std::vector<std::uint8_t> LevelData;
};

// Keeps test listings to the picture's name instead of a dump of its pixels.
inline void PrintTo(const TPicture& picture, std::ostream* out) {
    *out << picture.Name;
}
inline std::string PictureName(const testing::TestParamInfo<TPicture>& param) {
    return param.param.Name;
}

struct TExport {
    std::size_t LayerSize;
    int LayerCount;
    // All layers, Layer1 first: what a decoder must produce.
    std::vector<std::uint8_t> Layers;
    RleStream Stream;
};

// Flat areas, gradients, noise, odd sizes and pictures made from chosen layer bytes (runs of 0x91,
// lone 0x91, runs longer than 255), over 2, 4 and 8 levels.
const std::vector<TPicture>& DecoderPictures();

TExport ExportLayers(const TPicture& picture);

// Where layer n (0-based) starts in the stream: the end offset of the layer before it.
std::size_t LayerStart(const RleStream& stream, int layer);

} // namespace dithora::test
