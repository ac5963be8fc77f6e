#pragma once
// The format decoders behind LoadPicture. Each reads from a source positioned at the start of the
// file, keeps only the top-left maxWidth x maxHeight part (both at least 0), and throws
// EInvalidGraphic for a damaged file or an ELimitExceeded for one over a limit.

#include "pictures/bitmap.h"
#include "pictures/byte_source.h"

#include <cstdint>

namespace dithora {

TBitmap DecodePng(ByteSource& source, int maxWidth, int maxHeight);
TBitmap DecodeJpeg(ByteSource& source, int maxWidth, int maxHeight);
TBitmap DecodeGif(ByteSource& source, int maxWidth, int maxHeight);

// The bitmap that will hold the kept part of a width x height picture. Throws EInvalidGraphic when
// even that part is beyond what the program holds (MaxBmpPixelBytes).
TBitmap KeptBitmap(std::uint64_t width, std::uint64_t height, int maxWidth, int maxHeight);

// One row of blue, green, red, alpha pixels shown over white into blue, green, red.
void CompositeOverWhite(const std::uint8_t* bgra, std::uint8_t* bgr, int width);

} // namespace dithora
