#pragma once
// Picture files the command line writes: the PNG or BMP preview and the unpacked picture. Reading is
// the platform's picture loader (pictures/picture_loader.h), shared with the desktop program.

#include "cli/options.h"
#include "pictures/bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dithora::cli {

// A 24-bit RGB PNG of the bitmap. Throws std::bad_alloc if memory runs out.
std::vector<std::uint8_t> EncodePng(const TBitmap& bitmap);
// PNG or BMP bytes of the bitmap.
std::vector<std::uint8_t> EncodePicture(const TBitmap& bitmap, PictureFileType type);

} // namespace dithora::cli
