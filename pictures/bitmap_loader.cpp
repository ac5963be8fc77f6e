#include "pictures/bitmap.h"
#include "pictures/bmp_decoder.h"
#include "pictures/byte_source.h"
#include "pictures/vcl_errors.h"

#include <climits>
#include <filesystem>

namespace dithora {

void TBitmap::LoadFromFile(const std::string& fileName) {
    LoadFromFile(fileName, INT_MAX, INT_MAX);
}

void TBitmap::LoadFromBytes(std::span<const std::uint8_t> bytes) {
    LoadFromBytes(bytes, INT_MAX, INT_MAX);
}

void TBitmap::LoadFromFile(const std::string& fileName, int maxWidth, int maxHeight) {
    // Opening a folder succeeds on some systems and only its reading fails; it is no file either way.
    std::error_code ec;
    if (std::filesystem::is_directory(fileName, ec)) {
        throw EFOpenError(fileName);
    }
    // The decoder reads the headers and then only the bytes of the kept rows, seeking past the rest,
    // so a huge file costs no more than a small one.
    FileSource source(fileName);
    LoadFromSource(source, maxWidth, maxHeight);
}

void TBitmap::LoadFromBytes(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight) {
    MemorySource source(bytes);
    LoadFromSource(source, maxWidth, maxHeight);
}

void TBitmap::LoadFromSource(ByteSource& source, int maxWidth, int maxHeight) {
    // Decoded into a separate buffer and swapped in only when complete, so a refused file leaves
    // this bitmap as it was.
    DecodedBmp decoded = DecodeBmp(source, BmpRegion{maxWidth, maxHeight});
    pixels_ = std::move(decoded.Pixels);
    width_ = decoded.Width;
    height_ = decoded.Height;
    fileWidth_ = decoded.FileWidth;
    fileHeight_ = decoded.FileHeight;
    stride_ = StrideFor(width_);
    pixelFormat_ = TPixelFormat::pf24bit;
    handleType_ = TBitmapHandleType::bmDIB;
    ++changeStamp_;
}

} // namespace dithora
