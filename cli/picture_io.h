#pragma once
// Picture files for the command line: BMP through our own loader, PNG through libpng and JPEG through
// libjpeg-turbo, told apart by their first bytes rather than by their names.

#include "cli/options.h"
#include "platform/bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dithora::cli {

// A PNG or JPEG is decoded only as far as its top-left 240 x 128 pixels, which is all that admission
// keeps of it. Anything else goes to the BMP loader. Throws the platform's exceptions: EFOpenError
// for a file that can't be opened, EInvalidGraphic for a corrupt or unacceptable PNG or JPEG, and
// whatever the BMP loader raises.
TBitmap LoadPicture(const std::string& path);

// A 24-bit RGB PNG of the bitmap. Throws std::bad_alloc if memory runs out.
std::vector<std::uint8_t> EncodePng(const TBitmap& bitmap);
// PNG or BMP bytes of the bitmap.
std::vector<std::uint8_t> EncodePicture(const TBitmap& bitmap, PictureFileType type);

} // namespace dithora::cli
