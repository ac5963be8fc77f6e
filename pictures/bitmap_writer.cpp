/*
 * Builds the whole BMP in memory and, for a file, writes it out in one go. Because SaveBmpToFile
 * encodes before it opens the file, running out of memory while encoding leaves an existing file
 * untouched.
 */
#include "pictures/bitmap_writer.h"

#include "pictures/vcl_errors.h"

#include <fstream>

namespace dithora {

namespace {
// Writes the low byte first whatever the machine's own order: 54 in 4 bytes becomes 54, 0, 0, 0.
// bytes must not exceed 4, the width of value.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}
} // namespace

std::vector<std::uint8_t> EncodeBmp(const TBitmap& bitmap) {
    constexpr std::uint32_t headersSize = 14 + 40;
    // Row padding counts: a 2 x 2 picture has a stride of 8, so 16 image bytes and a 70-byte file.
    const auto imageSize =
        static_cast<std::uint32_t>(bitmap.Stride() * static_cast<std::size_t>(bitmap.Height()));
    std::vector<std::uint8_t> out;
    out.reserve(headersSize + imageSize);
    out.push_back('B');
    out.push_back('M');
    PutLe(out, headersSize + imageSize, 4);
    PutLe(out, 0, 4);
    PutLe(out, headersSize, 4);
    PutLe(out, 40, 4);
    PutLe(out, static_cast<std::uint32_t>(bitmap.Width()), 4);
    PutLe(out, static_cast<std::uint32_t>(bitmap.Height()), 4); // positive: bottom-up
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    PutLe(out, 0, 4); // BI_RGB
    PutLe(out, imageSize, 4);
    PutLe(out, 2835, 4); // 72 dpi
    PutLe(out, 2835, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    // Our rows already have the file's layout (BGR, padded to 4 bytes); only their order flips.
    for (int y = bitmap.Height() - 1; y >= 0; --y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        out.insert(out.end(), row, row + bitmap.Stride());
    }
    return out;
}

void SaveBmpToFile(const TBitmap& bitmap, const std::string& fileName) {
    const std::vector<std::uint8_t> bytes = EncodeBmp(bitmap);
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (!file) {
        throw EFOpenError(fileName);
    }
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a full disk may show only here; the stream is
    // therefore tested after it.
    file.close();
    if (!file) {
        throw EFOpenError(fileName);
    }
}

} // namespace dithora
