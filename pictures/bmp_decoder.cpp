#include "pictures/bmp_decoder.h"

#include "pictures/bitmap.h"
#include "pictures/byte_source.h"
#include "pictures/placed_rows.h"
#include "pictures/vcl_errors.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace dithora {

namespace {

constexpr std::uint64_t FileHeaderSize = 14;
// Pixel data is expected soon after the headers; an offset beyond this is a damaged file, and
// refusing it keeps a reader from pulling gigabytes into memory for nothing.
constexpr std::uint64_t MaxDataOffset = std::uint64_t{64} << 20;

enum Compression : std::uint32_t { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiAlphaBitfields = 6 };

using Bgr = std::array<std::uint8_t, 3>;

std::uint32_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t LeI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(Le32(p));
}

// One colour channel of a bit-field pixel: the mask, where it starts, and how many bits it has.
struct Channel {
    std::uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;
};

Channel MakeChannel(std::uint32_t mask) {
    Channel c;
    if (mask == 0) {
        return c; // an absent channel reads as 0
    }
    c.Mask = mask;
    c.Shift = std::countr_zero(mask);
    const std::uint32_t field = mask >> c.Shift;
    if ((field & (field + 1)) != 0) {
        throw EInvalidGraphic(); // the bits of a channel must be contiguous
    }
    c.Bits = std::popcount(field);
    return c;
}

// Widens a channel value to 8 bits by repeating its bits below itself (a 5-bit v becomes
// v << 3 | v >> 2), so 0 stays 0 and the largest value becomes 255; wider fields keep their top 8 bits.
std::uint8_t ScaleChannel(std::uint32_t pixel, const Channel& c) {
    if (c.Bits == 0) {
        return 0;
    }
    const std::uint32_t value = (pixel & c.Mask) >> c.Shift;
    if (c.Bits >= 8) {
        return static_cast<std::uint8_t>(value >> (c.Bits - 8));
    }
    std::uint32_t result = value << (8 - c.Bits);
    for (int filled = c.Bits; filled < 8; filled *= 2) {
        result |= result >> filled;
    }
    return static_cast<std::uint8_t>(result);
}

// Everything the headers say about the pixel data, checked for sanity.
struct Layout {
    int Width = 0;
    int Height = 0; // rows, always positive
    bool TopDown = false;
    int BitCount = 0;
    std::uint32_t Compression = BiRgb;
    std::vector<Bgr> Palette;
    Channel Red, Green, Blue;
    std::uint64_t DataOffset = 0;
    std::uint64_t RowBytes = 0;  // bytes a file row takes, padded to 4
    std::uint64_t DataBytes = 0; // uncompressed: bytes up to the last used byte of the last row
    bool Rle() const { return Compression == BiRle8 || Compression == BiRle4; }
    // An RLE stream longer than this can't come from any encoder (two bytes a pixel, an end-of-line
    // code a row); bytes after it are ignored so that a file's reader can stop there.
    std::uint64_t RleLimit() const {
        return 2 * static_cast<std::uint64_t>(Width) * static_cast<std::uint64_t>(Height) +
               4 * static_cast<std::uint64_t>(Height) + 4096;
    }
};

void Need(std::span<const std::uint8_t> bytes, std::uint64_t end) {
    if (bytes.size() < end) {
        throw EReadError();
    }
}

// The info header's size and depth fields (the 12-byte core header or a longer one) into l; what it
// says of the palette's length in colorsUsed. Refuses sizes and depths no BMP reader takes.
void ReadInfoHeader(const std::uint8_t* h, bool core, Layout& l, std::uint32_t& colorsUsed) {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    if (core) {
        width = Le16(h + 4);
        height = Le16(h + 6);
        planes = Le16(h + 8);
        l.BitCount = static_cast<int>(Le16(h + 10));
    } else {
        width = LeI32(h + 4);
        height = LeI32(h + 8);
        planes = Le16(h + 12);
        l.BitCount = static_cast<int>(Le16(h + 14));
        l.Compression = Le32(h + 16);
        colorsUsed = Le32(h + 32);
    }
    if (planes != 1 || width <= 0 || height == 0 || width > std::numeric_limits<int>::max()) {
        throw EInvalidGraphic();
    }
    constexpr std::array<int, 6> depths{1, 4, 8, 16, 24, 32};
    if (std::find(depths.begin(), depths.end(), l.BitCount) == depths.end()) {
        throw EInvalidGraphic();
    }
    l.TopDown = height < 0;
    height = height < 0 ? -height : height; // fits: height came from 32 bits
    if (height > std::numeric_limits<int>::max()) {
        throw EInvalidGraphic();
    }
    l.Width = static_cast<int>(width);
    l.Height = static_cast<int>(height);
}

// Refuses a compression the depth or the header doesn't allow.
void CheckCompression(const Layout& l, std::uint32_t headerSize) {
    switch (l.Compression) {
    case BiRgb:
        return;
    case BiRle8:
    case BiRle4:
        if (l.BitCount != (l.Compression == BiRle8 ? 8 : 4) || l.TopDown) {
            throw EInvalidGraphic();
        }
        return;
    case BiBitfields:
    case BiAlphaBitfields:
        // The OS/2 2.x header uses code 3 for Huffman coding, which we don't read.
        if ((l.BitCount != 16 && l.BitCount != 32) || headerSize == 64) {
            throw EInvalidGraphic();
        }
        return;
    default:
        throw EInvalidGraphic();
    }
}

// The channel masks of a 16- or 32-bit picture: the defaults, or those the header holds or (after a
// 40-byte header) those that follow it, which moves pos past them.
void ReadMasks(std::span<const std::uint8_t> bytes, std::uint32_t headerSize, Layout& l, std::uint64_t& pos) {
    std::uint32_t red = l.BitCount == 16 ? 0x7C00 : 0xFF0000;
    std::uint32_t green = l.BitCount == 16 ? 0x03E0 : 0x00FF00;
    std::uint32_t blue = l.BitCount == 16 ? 0x001F : 0x0000FF;
    if (l.Compression == BiBitfields || l.Compression == BiAlphaBitfields) {
        const std::uint8_t* masks = bytes.data() + FileHeaderSize + 40;
        if (headerSize == 40) {
            // The masks follow the header; the alpha mask only for the alpha variant.
            const std::uint64_t maskBytes = l.Compression == BiAlphaBitfields ? 16 : 12;
            Need(bytes, pos + maskBytes);
            masks = bytes.data() + pos;
            pos += maskBytes;
        }
        red = Le32(masks);
        green = Le32(masks + 4);
        blue = Le32(masks + 8);
    }
    l.Red = MakeChannel(red);
    l.Green = MakeChannel(green);
    l.Blue = MakeChannel(blue);
}

// The palette of a picture of 8 bits or fewer, from pos on: colorsUsed entries (all 2^BitCount when
// 0 or for the core header), 3 bytes each after the core header, 4 after the others, and never
// reaching into the pixel data at offBits. Moves pos past it.
void ReadPalette(std::span<const std::uint8_t> bytes, bool core, std::uint32_t colorsUsed,
                 std::uint64_t offBits, Layout& l, std::uint64_t& pos) {
    const std::uint64_t full = std::uint64_t{1} << l.BitCount;
    std::uint64_t count = (core || colorsUsed == 0) ? full : std::min<std::uint64_t>(colorsUsed, full);
    const std::uint64_t entry = core ? 3 : 4;
    if (offBits >= pos) {
        count = std::min(count, (offBits - pos) / entry);
    }
    Need(bytes, pos + count * entry);
    l.Palette.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < l.Palette.size(); ++i) {
        const std::uint8_t* e = bytes.data() + pos + i * entry;
        l.Palette[i] = {e[0], e[1], e[2]};
    }
    pos += count * entry;
}

Layout ParseHeaders(std::span<const std::uint8_t> bytes) {
    Need(bytes, FileHeaderSize);
    const std::uint8_t* d = bytes.data();
    if (d[0] != 'B' || d[1] != 'M') {
        // Every other format the loader reads was told apart by its first bytes before.
        throw ENotAPicture();
    }
    const std::uint64_t offBits = Le32(d + 10);
    Need(bytes, FileHeaderSize + 4);
    const std::uint32_t headerSize = Le32(d + 14);
    const bool core = headerSize == 12;
    // 40: Windows 3; 52/56: with RGB(A) masks; 64: OS/2 2.x; 108: version 4; 124: version 5.
    constexpr std::array<std::uint32_t, 7> known{12, 40, 52, 56, 64, 108, 124};
    if (std::find(known.begin(), known.end(), headerSize) == known.end()) {
        throw EInvalidGraphic();
    }
    Need(bytes, FileHeaderSize + headerSize);

    Layout l;
    std::uint32_t colorsUsed = 0;
    ReadInfoHeader(d + FileHeaderSize, core, l, colorsUsed);
    CheckCompression(l, headerSize);
    std::uint64_t pos = FileHeaderSize + headerSize;
    if (l.BitCount == 16 || l.BitCount == 32) {
        ReadMasks(bytes, headerSize, l, pos);
    }
    if (l.BitCount <= 8) {
        ReadPalette(bytes, core, colorsUsed, offBits, l, pos);
    }

    if (offBits < FileHeaderSize + headerSize || offBits > MaxDataOffset) {
        throw EInvalidGraphic();
    }
    l.DataOffset = offBits;
    const std::uint64_t rowBits =
        static_cast<std::uint64_t>(l.Width) * static_cast<std::uint64_t>(l.BitCount);
    l.RowBytes = (rowBits + 31) / 32 * 4;
    l.DataBytes = l.RowBytes * static_cast<std::uint64_t>(l.Height - 1) + (rowBits + 7) / 8;
    // A BMP's file and image sizes are 32-bit fields: no real file holds more pixel data than that
    // (an RLE picture is judged by its uncompressed size), whatever part of it is asked for.
    if (l.RowBytes * static_cast<std::uint64_t>(l.Height) > std::numeric_limits<std::uint32_t>::max()) {
        throw EInvalidGraphic();
    }
    return l;
}

std::uint8_t* PixelAt(DecodedBmp& out, std::size_t stride, int x, int row) {
    return out.Pixels.data() + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(x) * 3;
}

void PutColor(std::uint8_t* p, const Bgr& c) {
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
}

// A 24-bit picture kept at its full width holds its rows in the file as the bitmap holds them, with
// the same 4-byte padding, and the kept rows are one block of the file (the first rows of a top-down
// file, the last of a bottom-up one): the block is read straight into the bitmap in one go, then put
// in top-down order. The file's padding bytes are not kept: the bitmap's are 0.
void DecodeFullWidth24(const Layout& l, ByteSource& source, DecodedBmp& out, std::size_t stride) {
    const std::size_t rowBytes = static_cast<std::size_t>(out.Width) * 3;
    const auto rows = static_cast<std::size_t>(out.Height);
    const std::uint64_t firstFileRow = l.TopDown ? 0 : static_cast<std::uint64_t>(l.Height - out.Height);
    source.Seek(l.DataOffset + firstFileRow * l.RowBytes);
    // The file may end without the padding of its last row.
    const std::size_t got = source.Read(out.Pixels.data(), rows * stride);
    if (got < (rows - 1) * stride + rowBytes) {
        throw EReadError();
    }
    std::uint8_t* pixels = out.Pixels.data();
    for (std::size_t row = 0; row < rows; ++row) {
        std::memset(pixels + row * stride + rowBytes, 0, stride - rowBytes);
    }
    if (!l.TopDown) {
        std::vector<std::uint8_t> spare(stride);
        for (std::size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
            std::memcpy(spare.data(), pixels + top * stride, stride);
            std::memcpy(pixels + top * stride, pixels + bottom * stride, stride);
            std::memcpy(pixels + bottom * stride, spare.data(), stride);
        }
    }
}

// Pixels firstX .. firstX + width - 1 of a file row (src: the row's first byte) into blue, green, red.
void ConvertRow(const Layout& l, const std::uint8_t* src, std::uint8_t* dst, int firstX, int width) {
    constexpr Bgr black{0, 0, 0};
    const std::size_t paletteSize = l.Palette.size();
    switch (l.BitCount) {
    case 1:
    case 4:
    case 8: {
        const int bits = l.BitCount;
        const int perByte = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        for (int i = 0; i < width; ++i) {
            const int x = firstX + i;
            const int shift = 8 - bits * (x % perByte + 1);
            const unsigned index = (src[x / perByte] >> shift) & mask;
            PutColor(dst + 3 * i, index < paletteSize ? l.Palette[index] : black);
        }
        break;
    }
    case 24:
        std::memcpy(dst, src + 3 * static_cast<std::size_t>(firstX), static_cast<std::size_t>(width) * 3);
        break;
    case 16:
    case 32: {
        const bool wide = l.BitCount == 32;
        for (int i = 0; i < width; ++i) {
            const int x = firstX + i;
            const std::uint32_t pixel = wide ? Le32(src + 4 * x) : Le16(src + 2 * x);
            dst[3 * i] = ScaleChannel(pixel, l.Blue);
            dst[3 * i + 1] = ScaleChannel(pixel, l.Green);
            dst[3 * i + 2] = ScaleChannel(pixel, l.Red);
        }
        break;
    }
    default:
        throw EInvalidGraphic();
    }
}

// The first `count` bytes of a file row: in place where the source holds them in memory, else
// through the buffer.
const std::uint8_t* FileRow(const Layout& l, ByteSource& source, int fileRow, std::size_t count,
                            std::vector<std::uint8_t>& buffer) {
    const std::uint64_t offset = l.DataOffset + static_cast<std::uint64_t>(fileRow) * l.RowBytes;
    const std::uint8_t* src = source.View(offset, count).data();
    if (src == nullptr) {
        buffer.resize(count);
        source.Seek(offset);
        if (source.Read(buffer.data(), count) != count) {
            throw EReadError();
        }
        src = buffer.data();
    }
    return src;
}

std::size_t UsedBytes(const Layout& l, int width) {
    return static_cast<std::size_t>(
        (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(l.BitCount) + 7) / 8);
}

void DecodeUncompressed(const Layout& l, ByteSource& source, DecodedBmp& out, std::size_t stride) {
    // The file holds every row of the whole picture (checked by the caller); only the rows of the
    // kept part are read, each from its own offset, and of each only the bytes of the kept columns.
    const std::size_t usedBytes = UsedBytes(l, out.Width);
    std::vector<std::uint8_t> buffer;
    for (int row = 0; row < out.Height; ++row) {
        const int fileRow = l.TopDown ? row : l.Height - 1 - row;
        ConvertRow(l, FileRow(l, source, fileRow, usedBytes, buffer), PixelAt(out, stride, 0, row), 0,
                   out.Width);
    }
}

// Reads a stream front to back through one buffer, up to a fixed end.
class StreamReader {
public:
    StreamReader(ByteSource& source, std::uint64_t length) : source_(source), remaining_(length) {}
    // The next byte; false once the stream has ended.
    bool Next(std::uint8_t& byte) {
        if (position_ == filled_ && !Refill()) {
            return false;
        }
        byte = buffer_[position_++];
        return true;
    }

private:
    bool Refill() {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer_.size()));
        filled_ = want == 0 ? 0 : source_.Read(buffer_.data(), want);
        position_ = 0;
        remaining_ = filled_ == 0 ? 0 : remaining_ - filled_;
        return filled_ > 0;
    }
    ByteSource& source_;
    std::uint64_t remaining_;
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(std::size_t{64} << 10);
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
};

// RLE pictures are bottom-up. Pixels that the stream skips (delta and end-of-line codes) or never
// reaches (an early end-of-bitmap code, or a stream that simply stops) stay black, as do runs that
// run past the right edge; a stream cut short inside a code just ends there.
// put(x, y, index) is called for each pixel the stream sets, x from the left, y counted from the
// bottom row, y never decreasing; the walk ends once the stream steps past the picture's top row.
template <typename Put> void WalkRle(const Layout& l, ByteSource& source, Put&& setPixel) {
    const bool four = l.Compression == BiRle4;
    source.Seek(l.DataOffset);
    StreamReader in(source, std::min<std::uint64_t>(source.Size() - l.DataOffset, l.RleLimit()));
    const std::size_t paletteSize = l.Palette.size();
    std::int64_t x = 0;
    std::int64_t y = 0; // counted from the bottom row
    auto put = [&](unsigned index) {
        if (index < paletteSize) {
            setPixel(x, y, l.Palette[index]);
        }
        ++x;
    };
    std::uint8_t count = 0;
    std::uint8_t value = 0;
    while (y < l.Height && in.Next(count) && in.Next(value)) {
        if (count > 0) {
            const unsigned n =
                static_cast<unsigned>(std::min<std::int64_t>(count, std::max<std::int64_t>(l.Width - x, 0)));
            for (unsigned i = 0; i < n; ++i) {
                put(four ? ((i % 2 == 0) ? value >> 4 : value & 0x0Fu) : value);
            }
            x += count - n;
        } else if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta: move right and up
            std::uint8_t right = 0;
            std::uint8_t up = 0;
            if (!in.Next(right) || !in.Next(up)) {
                break;
            }
            x += right;
            y += up;
        } else { // absolute run of `value` pixels, padded to a 16-bit boundary
            const unsigned dataBytes = four ? (value + 1u) / 2 : value;
            std::uint8_t byte = 0;
            bool ended = false;
            for (unsigned i = 0; i < dataBytes && !ended; ++i) {
                ended = !in.Next(byte);
                if (ended) {
                    break;
                }
                if (four) {
                    put(byte >> 4);
                    if (2 * i + 1 < value) {
                        put(byte & 0x0Fu);
                    }
                } else {
                    put(byte);
                }
            }
            if (ended || ((dataBytes & 1) != 0 && !in.Next(byte))) {
                break;
            }
        }
        x = std::min<std::int64_t>(x, l.Width);
    }
}

void DecodeRle(const Layout& l, ByteSource& source, DecodedBmp& out, std::size_t stride) {
    // Rows of the whole picture below the kept part are walked through but not stored; the kept part
    // is complete when the stream has stepped past its top row, the picture's top row.
    WalkRle(l, source, [&](std::int64_t x, std::int64_t y, const Bgr& color) {
        const std::int64_t row = l.Height - 1 - y;
        if (x < out.Width && row < out.Height) {
            PutColor(PixelAt(out, stride, static_cast<int>(x), static_cast<int>(row)), color);
        }
    });
}

// The headers and the palette come first: at most the file header, a version 5 header and 256
// palette entries, all ParseHeaders reads. The pixels are read later, only as far as the part taken
// needs them.
Layout ReadHeaders(ByteSource& source) {
    constexpr std::uint64_t headerBytes = FileHeaderSize + 124 + 256 * 4;
    std::vector<std::uint8_t> prefix(static_cast<std::size_t>(std::min(source.Size(), headerBytes)));
    source.Seek(0);
    prefix.resize(source.Read(prefix.data(), prefix.size()));
    return ParseHeaders(prefix);
}

} // namespace

DecodedBmp DecodeBmp(ByteSource& source, BmpRegion region) {
    DecodedBmp out;
    const std::uint64_t size = source.Size();
    if (size == 0) {
        return out;
    }
    const Layout l = ReadHeaders(source);
    out.Width = std::min(l.Width, std::max(region.MaxWidth, 0));
    out.Height = std::min(l.Height, std::max(region.MaxHeight, 0));
    out.FileWidth = l.Width;
    out.FileHeight = l.Height;
    const std::size_t stride = StrideFor(out.Width);
    // Refuse what can't be held before anything is allocated: the 24-bit copy of the kept part must
    // stay in bounds.
    if (stride * static_cast<std::uint64_t>(out.Height) > MaxBmpPixelBytes) {
        throw EInvalidGraphic();
    }
    if (l.DataOffset > size || (!l.Rle() && size - l.DataOffset < l.DataBytes)) {
        throw EReadError();
    }
    // Zero-filled: the row padding is 0 and RLE's unreached pixels are black.
    out.Pixels.assign(stride * static_cast<std::size_t>(out.Height), 0);
    if (out.Width == 0 || out.Height == 0) {
        return out;
    }
    if (l.Rle()) {
        DecodeRle(l, source, out, stride);
    } else if (l.BitCount == 24 && out.Width == l.Width) {
        DecodeFullWidth24(l, source, out, stride);
    } else {
        DecodeUncompressed(l, source, out, stride);
    }
    return out;
}

void DecodeBmpRows(ByteSource& source, PlacedRows& placed) {
    const std::uint64_t size = source.Size();
    if (size == 0) {
        return;
    }
    const Layout l = ReadHeaders(source);
    if (l.DataOffset > size || (!l.Rle() && size - l.DataOffset < l.DataBytes)) {
        throw EReadError();
    }
    const PlacedRegion region = placed.Begin(l.Width, l.Height);
    if (region.Width == 0 || region.Height == 0) {
        return;
    }
    std::vector<std::uint8_t> row(std::size_t{3} * static_cast<std::size_t>(region.Width));
    if (l.Rle()) {
        // Each row the stream sets pixels in is handed on once the stream moves above it; rows it
        // never reaches stay black.
        std::int64_t current = -1;
        bool touched = false;
        const auto flush = [&] {
            if (touched) {
                placed.Row(static_cast<int>(l.Height - 1 - current) - region.Y, row.data());
                std::fill(row.begin(), row.end(), 0);
                touched = false;
            }
        };
        WalkRle(l, source, [&](std::int64_t x, std::int64_t y, const Bgr& color) {
            if (y != current) {
                flush();
                current = y;
            }
            const std::int64_t top = l.Height - 1 - y;
            if (x >= region.X && x < region.X + region.Width && top >= region.Y &&
                top < region.Y + region.Height) {
                PutColor(row.data() + 3 * static_cast<std::size_t>(x - region.X), color);
                touched = true;
            }
        });
        flush();
        return;
    }
    // Rows in the file's order, so that a bottom-up file is read front to back.
    const std::size_t usedBytes = UsedBytes(l, region.X + region.Width);
    const int firstFileRow = l.TopDown ? region.Y : l.Height - region.Y - region.Height;
    std::vector<std::uint8_t> buffer;
    for (int fileRow = firstFileRow; fileRow < firstFileRow + region.Height; ++fileRow) {
        ConvertRow(l, FileRow(l, source, fileRow, usedBytes, buffer), row.data(), region.X, region.Width);
        const int top = l.TopDown ? fileRow : l.Height - 1 - fileRow;
        placed.Row(top - region.Y, row.data());
    }
}

DecodedBmp DecodeBmp(std::span<const std::uint8_t> bytes, BmpRegion region) {
    MemorySource source(bytes);
    return DecodeBmp(source, region);
}

std::uint64_t BmpUsefulLength(std::span<const std::uint8_t> prefix) {
    if (prefix.empty()) {
        return 0;
    }
    const Layout l = ParseHeaders(prefix);
    return l.DataOffset + (l.Rle() ? l.RleLimit() : l.DataBytes);
}

} // namespace dithora
