#pragma once
// The format decoders behind LoadPicture. Each reads from a source positioned at the start of the
// file, keeps only the top-left maxWidth x maxHeight part (both at least 0), and throws
// EInvalidGraphic for a damaged file or an ELimitExceeded for one over a limit.

#include "pictures/bitmap.h"
#include "pictures/byte_source.h"
#include "pictures/picture_loader.h"

#include <cstdint>
#include <vector>

namespace dithora {

// With alpha given, the PNG and GIF decoders also put there each kept pixel's coverage (0 transparent ..
// 255 opaque), a byte a pixel, rows top first, or leave it empty for a picture without transparency.
TBitmap DecodePng(ByteSource& source, int maxWidth, int maxHeight,
                  std::vector<std::uint8_t>* alpha = nullptr);
TBitmap DecodeJpeg(ByteSource& source, int maxWidth, int maxHeight);
TBitmap DecodeGif(ByteSource& source, int maxWidth, int maxHeight,
                  std::vector<std::uint8_t>* alpha = nullptr);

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
