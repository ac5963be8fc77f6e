#pragma once
// Writes a TBitmap as an uncompressed 24-bit BMP (40-byte header, bottom-up rows).

#include "pictures/bitmap.h"

#include <string>
#include <vector>

namespace dithora {

std::vector<std::uint8_t> EncodeBmp(const TBitmap& bitmap);
// Throws EFOpenError if the file can't be created or written.
void SaveBmpToFile(const TBitmap& bitmap, const std::string& fileName);

} // namespace dithora
