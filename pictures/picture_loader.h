#pragma once
// The one picture loader of both programs: BMP through our own decoder, PNG through libpng, JPEG
// through libjpeg-turbo and GIF (its first frame) through giflib, told apart by their first bytes
// rather than by their names. Every picture arrives as a 24-bit TBitmap; transparent pixels are shown
// over white, the paper colour of the target screens.

#include "pictures/bitmap.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace dithora {

// Reads the picture file, keeping only its top-left maxWidth x maxHeight part: the decoders stop once
// that part is complete, so a huge file costs little more than the part kept. A pipe or terminal is
// read once into memory (at most MaxStreamBytes). Throws the platform's exceptions: EFOpenError for a
// file that can't be opened, EReadError for a BMP cut short inside its headers or pixels,
// EInvalidGraphic for anything damaged or not a picture we read, an ELimitExceeded for a picture or
// stream over one of the loader's limits. An empty file gives a 0 x 0 picture.
TBitmap LoadPicture(const std::string& fileName, int maxWidth = INT_MAX, int maxHeight = INT_MAX);

// The same on bytes already in memory.
TBitmap LoadPictureFromBytes(std::span<const std::uint8_t> bytes, int maxWidth = INT_MAX,
                             int maxHeight = INT_MAX);

// The same on a stream that can't seek, such as standard input: read to its end first.
TBitmap LoadPictureFromStream(std::FILE* stream, int maxWidth = INT_MAX, int maxHeight = INT_MAX);

} // namespace dithora
