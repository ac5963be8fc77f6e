#pragma once
// A wide PNG cut to its left part before libpng decodes it. libpng undoes each row's filter and
// applies the transforms across the whole width, although only the first columns are kept: on a
// 10000-pixel-wide file that is most of the time. A row's filter refers only to the bytes on its left
// and to the same and earlier bytes of the row above, so the first bytes of every row, taken as they
// inflate, are a picture of their own: the same pixels, written out as a small PNG for libpng to
// decode as it decodes any other.

#include "pictures/byte_source.h"

#include <cstdint>
#include <vector>

namespace dithora {

// What the IHDR chunk says (libpng has checked it); only non-interlaced pictures are cut.
struct PngShape {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    int BitDepth = 8;
    int ColorType = 0;
};

// The PNG in `source` (read from its start) cut to its top-left keptWidth x keptHeight part: a PNG
// file with that size, the chunks before the pixel data that decide the pixels (the critical ones
// and tRNS) as they were, and the kept bytes of the kept rows, filters included, as one stored zlib
// stream. Every pixel-data chunk read to its end must have the right checksum. Empty where the cut
// picture would be larger than is worth making. Throws EInvalidGraphic where the file's chunks or
// its pixel data end or are damaged before the kept rows.
std::vector<std::uint8_t> NarrowedPng(ByteSource& source, const PngShape& shape, std::uint32_t keptWidth,
                                      std::uint32_t keptHeight);

} // namespace dithora
