#pragma once
// The format decoders behind LoadPlacedPicture. Each reads from a source positioned at the start of
// the file, asks `rows` for the region to take once it knows the picture's size, hands on only that
// region's rows, and throws EInvalidGraphic for a damaged file or an ELimitExceeded for one over a
// limit (judged from the header wherever it can be).

#include "pictures/bitmap.h"
#include "pictures/byte_source.h"
#include "pictures/picture_loader.h"

#include <cstdint>
#include <vector>

namespace dithora {

class PlacedRows;

void DecodePngRows(ByteSource& source, PlacedRows& rows);
void DecodeJpegRows(ByteSource& source, PlacedRows& rows);
void DecodeGifRows(ByteSource& source, PlacedRows& rows);
// BMP: an empty source is a 0 x 0 picture (rows is never asked).
void DecodeBmpRows(ByteSource& source, PlacedRows& rows);

// Every frame of a GIF, each the logical screen (its kept top-left part) as the frames before it and
// the GIF's disposal rules leave it, with the frame painted in; pixels no frame has painted are
// transparent. Throws an ELimitExceeded when the frames would need more than MaxGifFramesBytes.
inline constexpr std::size_t MaxGifFramesBytes = std::size_t{512} << 20;
std::vector<PictureFrame> DecodeGifFrames(ByteSource& source, int maxWidth, int maxHeight);

// The bitmap that will hold the kept part of a width x height picture. Throws EInvalidGraphic when
// even that part is beyond what the program holds (MaxBmpPixelBytes).
TBitmap KeptBitmap(std::uint64_t width, std::uint64_t height, int maxWidth, int maxHeight);

// One row of blue, green, red, alpha pixels shown over white into blue, green, red.
void CompositeOverWhite(const std::uint8_t* bgra, std::uint8_t* bgr, int width);

} // namespace dithora
