#include "platform/bitmap.h"
#include "platform/bmp_decoder.h"
#include "platform/vcl_errors.h"

#include <climits>
#include <filesystem>
#include <fstream>

namespace dithora {

namespace {

// Appends up to `count` more bytes from the stream; false once the file has ended.
bool ReadMore(std::ifstream& in, std::vector<std::uint8_t>& bytes, std::uint64_t count) {
    const std::size_t old = bytes.size();
    bytes.resize(old + static_cast<std::size_t>(count));
    in.read(reinterpret_cast<char*>(bytes.data() + old), static_cast<std::streamsize>(count));
    bytes.resize(old + static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        throw EReadError();
    }
    return !in.eof();
}

} // namespace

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
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        throw EFOpenError(fileName);
    }
    // Read the headers first, then only as far as the decoder can use: a file with a huge tail
    // (or a huge RLE stream) is not pulled into memory in full.
    std::vector<std::uint8_t> bytes;
    if (ReadMore(in, bytes, BmpHeaderPrefix)) {
        const std::uint64_t useful = BmpUsefulLength(bytes);
        while (bytes.size() < useful) {
            const std::uint64_t chunk =
                std::min<std::uint64_t>(useful - bytes.size(), std::uint64_t{16} << 20);
            if (!ReadMore(in, bytes, chunk)) {
                break;
            }
        }
    }
    LoadFromBytes(bytes, maxWidth, maxHeight);
}

void TBitmap::LoadFromBytes(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight) {
    // Decoded into a separate buffer and swapped in only when complete, so a refused file leaves
    // this bitmap as it was.
    DecodedBmp decoded = DecodeBmp(bytes, BmpRegion{maxWidth, maxHeight});
    pixels_ = std::move(decoded.Pixels);
    width_ = decoded.Width;
    height_ = decoded.Height;
    stride_ = StrideFor(width_);
    pixelFormat_ = TPixelFormat::pf24bit;
    handleType_ = TBitmapHandleType::bmDIB;
}

} // namespace dithora
