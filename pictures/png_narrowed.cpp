#include "pictures/png_narrowed.h"

#include "pictures/vcl_errors.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace dithora {

namespace {

// A cut picture above this many bytes of pixel data is decoded from the file as it is.
constexpr std::uint64_t MaxNarrowedBytes = std::uint64_t{64} << 20;
// Chunks copied whole (a palette holds at most 768 bytes, tRNS 256).
constexpr std::uint32_t MaxCopiedChunk = std::uint32_t{1} << 20;
// The pieces the pixel data is read and inflated in. Small, so that with the picture being made
// and zlib's window a load's memory stays within what the C library keeps between loads: a load
// after the first then touches no new page (each one cost us microseconds).
constexpr std::size_t PieceBytes = std::size_t{16} << 10;

std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

int ChannelsOf(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default: // gray, palette
        return 1;
    }
}

// Bytes of a row of `width` pixels, without its filter byte.
std::uint64_t RowBytes(std::uint64_t width, const PngShape& shape) {
    return (width * static_cast<std::uint64_t>(ChannelsOf(shape.ColorType) * shape.BitDepth) + 7) / 8;
}

void ReadExactly(ByteSource& source, std::uint8_t* to, std::size_t count) {
    if (source.Read(to, count) != count) {
        throw EInvalidGraphic();
    }
}

// Appends a chunk of the given type and data with its checksum.
void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    PutBe32(out, static_cast<std::uint32_t>(crc));
}

// The kept bytes as the IDAT chunk of one zlib stream of stored blocks, appended to the file being
// made as they inflate, so they are copied once. Their total is known from the start, and with it
// each block's length and the chunk's.
class StoredIdat {
public:
    static constexpr std::uint64_t BlockBytes = 65535;

    StoredIdat(std::vector<std::uint8_t>& out, std::uint64_t total) : out_(out), total_(total) {
        const std::uint64_t blocks = (total + BlockBytes - 1) / BlockBytes;
        PutBe32(out_, static_cast<std::uint32_t>(2 + total + 5 * blocks + 4));
        typeAt_ = out_.size();
        out_.insert(out_.end(), {'I', 'D', 'A', 'T', 0x78, 0x01});
    }

    void Append(const std::uint8_t* bytes, std::size_t n) {
        while (n > 0) {
            const std::uint64_t inBlock = written_ % BlockBytes;
            if (inBlock == 0) {
                const std::uint64_t left = total_ - written_;
                const auto len = static_cast<std::uint16_t>(std::min(left, BlockBytes));
                const auto nlen = static_cast<std::uint16_t>(~len);
                out_.insert(out_.end(),
                            {static_cast<std::uint8_t>(left <= BlockBytes ? 1 : 0),
                             static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8),
                             static_cast<std::uint8_t>(nlen), static_cast<std::uint8_t>(nlen >> 8)});
            }
            const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(n, BlockBytes - inBlock));
            out_.insert(out_.end(), bytes, bytes + step);
            adler_ = adler32(adler_, bytes, static_cast<uInt>(step));
            written_ += step;
            bytes += step;
            n -= step;
        }
    }

    // After the total has been appended.
    void Finish() {
        PutBe32(out_, static_cast<std::uint32_t>(adler_));
        const uLong crc = crc32(0, out_.data() + typeAt_, static_cast<uInt>(out_.size() - typeAt_));
        PutBe32(out_, static_cast<std::uint32_t>(crc));
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t total_;
    std::uint64_t written_ = 0;
    std::size_t typeAt_ = 0;
    uLong adler_ = 1;
};

// Inflates the pixel data and hands the first `keptRow` bytes of each of the first `rows` rows of
// `fullRow` bytes to `kept`.
class KeptRows {
public:
    KeptRows(std::uint64_t fullRow, std::uint64_t keptRow, std::uint32_t rows, StoredIdat& kept)
        : fullRow_(fullRow), keptRow_(keptRow), need_(fullRow * rows), kept_(kept) {
        if (inflateInit_(&stream_, ZLIB_VERSION, static_cast<int>(sizeof stream_)) != Z_OK) {
            throw EInvalidGraphic();
        }
        // Left to the chunk checksums, as libpng is told to (png_decoder.cpp).
        inflateValidate(&stream_, 0);
    }
    ~KeptRows() { inflateEnd(&stream_); }
    KeptRows(const KeptRows&) = delete;
    KeptRows& operator=(const KeptRows&) = delete;

    // From the first IDAT chunk on, its header read (its data `length` bytes), the source at its data.
    void Take(ByteSource& source, std::uint32_t length) {
        std::vector<std::uint8_t> piece(PieceBytes);
        std::vector<std::uint8_t> inflated(PieceBytes);
        while (true) {
            static constexpr std::array<std::uint8_t, 4> idat{'I', 'D', 'A', 'T'};
            uLong crc = crc32(0, idat.data(), 4);
            for (std::uint32_t left = length; left > 0;) {
                const std::size_t n = std::min<std::size_t>(left, piece.size());
                ReadExactly(source, piece.data(), n);
                crc = crc32(crc, piece.data(), static_cast<uInt>(n));
                left -= static_cast<std::uint32_t>(n);
                if (left == 0) {
                    std::array<std::uint8_t, 4> stored{};
                    ReadExactly(source, stored.data(), stored.size());
                    if (Be32(stored.data()) != static_cast<std::uint32_t>(crc)) {
                        throw EInvalidGraphic();
                    }
                }
                if (Inflate(piece.data(), n, inflated)) {
                    return;
                }
            }
            // More pixel data is needed: the next chunk must hold it.
            std::array<std::uint8_t, 8> header{};
            ReadExactly(source, header.data(), header.size());
            length = Be32(header.data());
            if (std::memcmp(header.data() + 4, "IDAT", 4) != 0 || length > PNG_UINT_31_MAX) {
                throw EInvalidGraphic();
            }
        }
    }

private:
    // Feeds n bytes to the stream; true once the kept rows are complete.
    bool Inflate(std::uint8_t* in, std::size_t n, std::vector<std::uint8_t>& inflated) {
        stream_.next_in = in;
        stream_.avail_in = static_cast<uInt>(n);
        while (stream_.avail_in > 0) {
            stream_.next_out = inflated.data();
            stream_.avail_out = static_cast<uInt>(std::min<std::uint64_t>(inflated.size(), need_ - done_));
            const int status = inflate(&stream_, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                throw EInvalidGraphic();
            }
            Keep(inflated.data(), static_cast<std::size_t>(stream_.next_out - inflated.data()));
            if (done_ == need_) {
                return true;
            }
            if (status != Z_OK) {
                // The stream ended, or can go no further, before the kept rows.
                throw EInvalidGraphic();
            }
        }
        return false;
    }

    void Keep(const std::uint8_t* bytes, std::size_t n) {
        while (n > 0) {
            const std::uint64_t inRow = done_ % fullRow_;
            const std::size_t step = static_cast<std::size_t>(
                std::min<std::uint64_t>(n, inRow < keptRow_ ? keptRow_ - inRow : fullRow_ - inRow));
            if (inRow < keptRow_) {
                kept_.Append(bytes, step);
            }
            bytes += step;
            n -= step;
            done_ += step;
        }
    }

    std::uint64_t fullRow_;
    std::uint64_t keptRow_;
    std::uint64_t need_;
    std::uint64_t done_ = 0;
    z_stream stream_{};
    StoredIdat& kept_;
};

} // namespace

std::vector<std::uint8_t> NarrowedPng(ByteSource& source, const PngShape& shape, std::uint32_t keptWidth,
                                      std::uint32_t keptHeight) {
    // Each row starts with its filter byte.
    const std::uint64_t fullRow = 1 + RowBytes(shape.Width, shape);
    const std::uint64_t keptRow = 1 + RowBytes(keptWidth, shape);
    if (keptWidth == 0 || keptHeight == 0 || keptRow * keptHeight > MaxNarrowedBytes) {
        return {};
    }
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Room for the kept bytes with their blocks' headers, and for the chunks before them as a
    // palette and tRNS make them (under 2 KB), so the file is made in place, without moves.
    const std::uint64_t kept = keptRow * keptHeight;
    out.reserve(static_cast<std::size_t>(kept + 5 * (kept / StoredIdat::BlockBytes + 1)) + 2048);
    std::uint64_t position = out.size(); // of the next chunk in the file
    source.Seek(position);
    while (true) {
        std::array<std::uint8_t, 8> header{};
        ReadExactly(source, header.data(), header.size());
        const std::uint32_t length = Be32(header.data());
        const char* type = reinterpret_cast<const char*>(header.data() + 4);
        if (length > PNG_UINT_31_MAX) {
            throw EInvalidGraphic();
        }
        position += 8 + std::uint64_t{length} + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            StoredIdat idat(out, kept);
            KeptRows(fullRow, keptRow, keptHeight, idat).Take(source, length);
            idat.Finish();
            PutChunk(out, "IEND", {});
            return out;
        }
        const bool critical = (header[4] & 0x20) == 0;
        if (std::memcmp(type, "IEND", 4) == 0) {
            throw EInvalidGraphic();
        }
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != 13) {
                throw EInvalidGraphic();
            }
            std::array<std::uint8_t, 13 + 4> data{}; // with its checksum, which libpng has checked
            ReadExactly(source, data.data(), data.size());
            std::vector<std::uint8_t> ihdr;
            PutBe32(ihdr, keptWidth);
            PutBe32(ihdr, keptHeight);
            // Depth, colour type, compression, filter and interlace methods as they were.
            ihdr.insert(ihdr.end(), data.begin() + 8, data.begin() + 13);
            PutChunk(out, "IHDR", ihdr);
        } else if (critical || std::memcmp(type, "tRNS", 4) == 0) {
            if (length > MaxCopiedChunk) {
                throw EInvalidGraphic();
            }
            // As it was, checksum included: libpng checks it.
            const std::size_t at = out.size();
            out.insert(out.end(), header.begin(), header.end());
            out.resize(at + 8 + length + 4);
            ReadExactly(source, out.data() + at + 8, length + 4);
        } else {
            source.Seek(position);
        }
    }
}

} // namespace dithora
