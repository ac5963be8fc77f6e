/*
 * Builds BMP files in memory or on disk with Put, which appends each header field in file order.
 * MakeBmp lays out whatever its spec says, taking mask bytes that Masks can prepare, while
 * Bmp24Bytes and WriteSparseBmp write a fixed 54-byte header for 24-bit pictures. The fields carry
 * no names, so the order and widths of the Put calls are the file format.
 */
#include "tests/support/bmp_bytes.h"

#include <filesystem>
#include <fstream>

namespace dithora::test {

// Putting 54 in 4 bytes gives 36 00 00 00 in hex. bytes must be at most 4, since shifting a 32-bit
// value by 32 or more is undefined.
void Put(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

Bytes MakeBmp(const BmpSpec& s) {
    Bytes info;
    Put(info, s.HeaderSize, 4);
    // The 12-byte header stores width and height in 16 bits each and ends after the bit count, so
    // the other spec fields have no place in it.
    if (s.HeaderSize == 12) {
        Put(info, static_cast<std::uint32_t>(s.Width), 2);
        Put(info, static_cast<std::uint32_t>(s.Height), 2);
        Put(info, s.Planes, 2);
        Put(info, s.BitCount, 2);
    } else {
        Put(info, static_cast<std::uint32_t>(s.Width), 4);
        Put(info, static_cast<std::uint32_t>(s.Height), 4);
        Put(info, s.Planes, 2);
        Put(info, s.BitCount, 2);
        Put(info, s.Compression, 4);
        Put(info, static_cast<std::uint32_t>(s.Pixels.size()), 4);
        Put(info, 2835, 4);
        Put(info, 2835, 4);
        Put(info, s.ColorsUsed, 4);
        Put(info, 0, 4);
        if (s.HeaderSize > 40) {
            info.insert(info.end(), s.Masks.begin(), s.Masks.end());
        }
        // Makes the header exactly as long as it declares: with 108 bytes and 12 bytes of masks,
        // 52 are filled and 56 zeros follow.
        info.resize(s.HeaderSize, 0);
    }
    // These masks lie outside the header, so they go in after the resize, which would cut them
    // off. They still count in info.size(): 12 bytes of them move the pixels from 54 to 66.
    if (s.HeaderSize == 40) {
        info.insert(info.end(), s.Masks.begin(), s.Masks.end());
    }
    const auto dataStart = static_cast<std::uint32_t>(14 + info.size() + s.Palette.size());
    // A given OffBits changes only the header field; the pixels still go right after the palette.
    const auto offBits = s.OffBits < 0 ? dataStart : static_cast<std::uint32_t>(s.OffBits);
    Bytes out{'B', 'M'};
    Put(out, static_cast<std::uint32_t>(dataStart + s.Pixels.size()), 4);
    Put(out, 0, 4);
    Put(out, offBits, 4);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), s.Palette.begin(), s.Palette.end());
    out.insert(out.end(), s.Pixels.begin(), s.Pixels.end());
    return out;
}

Bytes Masks(std::initializer_list<std::uint32_t> masks) {
    Bytes out;
    for (std::uint32_t m : masks) {
        Put(out, m, 4);
    }
    return out;
}

std::string Bmp24Bytes(std::int32_t width, std::int32_t height, std::size_t pixelBytes) {
    // Only the fields a reader needs; image size, resolution and colour counts stay 0.
    Bytes header;
    header.push_back('B');
    header.push_back('M');
    Put(header, static_cast<std::uint32_t>(54 + pixelBytes), 4);
    Put(header, 0, 4);
    Put(header, 54, 4);
    Put(header, 40, 4);
    Put(header, static_cast<std::uint32_t>(width), 4);
    Put(header, static_cast<std::uint32_t>(height), 4);
    Put(header, 1, 2);  // planes
    Put(header, 24, 2); // bits per pixel
    // The fields above take 30 bytes, so this adds 24 zeros.
    header.resize(54, 0);
    return std::string(header.begin(), header.end()) + std::string(pixelBytes, '\x80');
}

std::string WriteSparseBmp(const std::string& path, int width, int height, bool topDown, int kept) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
    const std::uint64_t size = 54 + stride * static_cast<std::uint64_t>(height);
    Bytes header{'B', 'M'};
    Put(header, static_cast<std::uint32_t>(size), 4);
    Put(header, 0, 4);
    Put(header, 54, 4);
    Put(header, 40, 4);
    Put(header, static_cast<std::uint32_t>(width), 4);
    // A negative height marks the rows as stored from the top down.
    Put(header, static_cast<std::uint32_t>(topDown ? -height : height), 4);
    Put(header, 1, 2);
    Put(header, 24, 2);
    for (int field = 0; field < 6; ++field) {
        Put(header, 0, 4);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    std::vector<char> row(static_cast<std::size_t>(stride));
    for (int y = 0; y < kept; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            row[i] = static_cast<char>(i * 7 + static_cast<std::size_t>(y) * 3);
        }
        // Bottom-up files store the top row last: with a height of 10, row 0 goes to file row 9.
        // kept must not exceed height, or this index goes below zero and wraps.
        const std::uint64_t fileRow =
            topDown ? static_cast<std::uint64_t>(y) : static_cast<std::uint64_t>(height - 1 - y);
        out.seekp(static_cast<std::streamoff>(54 + fileRow * stride));
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    out.close();
    // Done after the close, so the buffered rows are already written; it extends a top-down file
    // past its kept rows to the full size.
    std::filesystem::resize_file(path, size);
    return path;
}

} // namespace dithora::test
