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
#include <vector>

namespace dithora {

// Reads the picture file, keeping only its top-left maxWidth x maxHeight part: the decoders stop once
// that part is complete, so a huge file costs little more than the part kept. A pipe or terminal is
// read once into memory (at most MaxStreamBytes). Throws the platform's exceptions: EFOpenError for a
// file that can't be opened, EReadError for a BMP cut short inside its headers or pixels,
// EInvalidGraphic for anything damaged or not a picture we read, an ELimitExceeded for a picture or
// stream over one of the loader's limits. An empty file gives a 0 x 0 picture.
TBitmap LoadPicture(const std::string& fileName, int maxWidth = INT_MAX, int maxHeight = INT_MAX);
// The same, and each kept pixel's coverage into alpha (0 transparent .. 255 opaque, a byte a pixel, rows
// top first) for a PNG or GIF with transparency; alpha is left empty for a picture without it. The
// picture itself is the one above, shown over white.
TBitmap LoadPicture(const std::string& fileName, int maxWidth, int maxHeight,
                    std::vector<std::uint8_t>* alpha);

// The same on bytes already in memory.
TBitmap LoadPictureFromBytes(std::span<const std::uint8_t> bytes, int maxWidth = INT_MAX,
                             int maxHeight = INT_MAX, std::vector<std::uint8_t>* alpha = nullptr);

// The same on a stream that can't seek, such as standard input: read to its end first.
TBitmap LoadPictureFromStream(std::FILE* stream, int maxWidth = INT_MAX, int maxHeight = INT_MAX,
                              std::vector<std::uint8_t>* alpha = nullptr);

// One frame of a picture: what it shows over white, and its coverage as LoadPicture's alpha gives it
// (empty for an opaque picture).
struct PictureFrame {
    TBitmap Picture;
    std::vector<std::uint8_t> Alpha;
};

// Every frame of an animated GIF, composited as its disposal rules say (see DecodeGifFrames); any
// other picture is its one frame. Throws as LoadPicture does.
std::vector<PictureFrame> LoadPictureFrames(const std::string& fileName, int maxWidth, int maxHeight);
std::vector<PictureFrame> LoadPictureFramesFromBytes(std::span<const std::uint8_t> bytes, int maxWidth,
                                                     int maxHeight);

} // namespace dithora
