// PNG through libpng: every colour type becomes 8-bit blue, green, red, and where the file has
// transparency (an alpha channel or tRNS) alpha too, then is shown over white.

#include "pictures/decoder_memory.h"
#include "pictures/picture_decoders.h"
#include "pictures/placed_rows.h"
#include "pictures/png_narrowed.h"
#include "pictures/vcl_errors.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace dithora {

namespace {

// A row buffer larger than this belongs to a picture we would never keep more than a corner of.
constexpr std::uint64_t MaxPngRowBytes = std::uint64_t{128} << 20;
// An interlaced picture is held whole while it decodes: every pass covers all of it.
constexpr std::uint64_t MaxPngImageBytes = std::uint64_t{128} << 20;
static_assert(MaxPngImageBytes <= DecoderMemoryBound);

// libpng reports errors by longjmp. Every function below that calls setjmp keeps no object with a
// destructor in its own frame (only references and plain values), so a longjmp back into it skips
// no destructor; the objects that need cleaning up live in the caller's frame.

struct PngReader {
    ByteSource* Source = nullptr;
    // A read ended before the bytes libpng asked for: the file is cut short.
    bool ShortRead = false;
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    PngReader() = default;
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    ~PngReader() {
        if (Png != nullptr) {
            png_destroy_read_struct(&Png, Info != nullptr ? &Info : nullptr, nullptr);
        }
    }
};

void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// No exception may cross libpng's C frames: a failed or short read becomes libpng's own error.
void PngRead(png_structp png, png_bytep data, png_size_t length) {
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    std::size_t got = 0;
    bool failed = false;
    try {
        got = reader->Source->Read(data, length);
    } catch (...) {
        failed = true;
    }
    if (failed || got != length) {
        reader->ShortRead = !failed;
        png_error(png, "read error");
    }
}

struct PngLayout {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    bool Interlaced = false;
    int BitDepth = 8;
    int ColorType = 0;
    std::size_t RowBytes = 0; // after the transforms
    // 3 (blue, green, red: rows as the bitmap's) or 4 (and alpha), after the transforms
    int PixelBytes = 0;
};

// bgr: rows in the bitmap's order, blue first; else as the file holds them, red first.
bool ReadPngHeader(PngReader& reader, PngLayout& layout, bool bgr) {
    if (setjmp(png_jmpbuf(reader.Png))) {
        return false;
    }
    png_set_read_fn(reader.Png, &reader, PngRead);
    png_read_info(reader.Png, reader.Info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(reader.Png, reader.Info, &width, &height, &bitDepth, &colorType, &interlace, nullptr,
                 nullptr);
    // Palettes and gray expanded, 16-bit samples rounded to the nearest 8-bit value (v * 255 / 65535),
    // tRNS made an alpha channel. Without alpha and in bgr order the rows come out as the bitmap's own.
    png_set_expand(reader.Png);
    png_set_scale_16(reader.Png);
    png_set_gray_to_rgb(reader.Png);
    if (bgr) {
        png_set_bgr(reader.Png);
    }
    png_set_interlace_handling(reader.Png);
    png_read_update_info(reader.Png, reader.Info);
    layout.Width = width;
    layout.Height = height;
    layout.Interlaced = interlace != PNG_INTERLACE_NONE;
    layout.BitDepth = bitDepth;
    layout.ColorType = colorType;
    layout.RowBytes = png_get_rowbytes(reader.Png, reader.Info);
    const std::uint64_t pixels = width;
    layout.PixelBytes = layout.RowBytes == 3 * pixels ? 3 : layout.RowBytes == 4 * pixels ? 4 : 0;
    return true;
}

// Non-interlaced: reads the rows down to the region's last, through one row buffer, and hands on
// those of the region. Interlaced: every pass covers the whole picture, so all rows are read into
// rows[] first.
bool ReadPngPixels(PngReader& reader, const PngLayout& layout, std::uint8_t* rowBuffer, png_bytep* rows,
                   std::uint8_t* bgr, std::uint8_t* coverage, PlacedRows& placed) {
    if (setjmp(png_jmpbuf(reader.Png))) {
        return false;
    }
    const PlacedRegion& region = placed.Region();
    const auto keep = [&](const std::uint8_t* row, int y) {
        if (layout.PixelBytes == 4 && placed.TakesRgba()) {
            placed.RowRgba(y, row + 4 * static_cast<std::size_t>(region.X));
        } else if (placed.TakesRgba()) {
            // Red first: turned into the bitmap's order here.
            const std::uint8_t* from = row + 3 * static_cast<std::size_t>(region.X);
            for (int x = 0; x < 3 * region.Width; x += 3) {
                bgr[x] = from[x + 2];
                bgr[x + 1] = from[x + 1];
                bgr[x + 2] = from[x];
            }
            placed.Row(y, bgr);
        } else if (layout.PixelBytes == 4) {
            const std::uint8_t* from = row + 4 * static_cast<std::size_t>(region.X);
            CompositeOverWhite(from, bgr, region.Width);
            if (coverage != nullptr) {
                for (int x = 0; x < region.Width; ++x) {
                    coverage[x] = from[4 * x + 3];
                }
            }
            placed.Row(y, bgr, coverage);
        } else {
            placed.Row(y, row + 3 * static_cast<std::size_t>(region.X));
        }
    };
    if (layout.Interlaced) {
        png_read_image(reader.Png, rows);
        for (int y = 0; y < region.Height; ++y) {
            keep(rows[region.Y + y], y);
        }
    } else {
        for (int y = 0; y < region.Y + region.Height; ++y) {
            png_read_row(reader.Png, rowBuffer, nullptr);
            if (y >= region.Y) {
                keep(rowBuffer, y - region.Y);
            }
        }
    }
    return true;
}

[[noreturn]] void ThrowRefused(const PngReader& reader) {
    if (reader.ShortRead) {
        throw ETruncatedGraphic();
    }
    throw EInvalidGraphic();
}

} // namespace

void DecodePngRows(ByteSource& source, PlacedRows& placed) {
    PngReader reader;
    reader.Source = &source;
    reader.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (reader.Png == nullptr) {
        throw EInvalidGraphic();
    }
    reader.Info = png_create_info_struct(reader.Png);
    if (reader.Info == nullptr) {
        throw EInvalidGraphic();
    }
    // Every chunk's CRC is still checked, the pixel data's included. The zlib stream's own checksum
    // could only be checked at its end, which the decoder reaches only when it keeps the last row;
    // worked out for every inflated byte (the whole width of each row read), it cost a third of
    // loading the top of a wide picture.
    png_set_option(reader.Png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    // Of the ancillary chunks only tRNS changes the pixels we make; the others (text, colour profiles,
    // gamma) are skipped unread. Read, each would have libpng allocate and clear the length it claims
    // before finding whether the file holds it: up to 2 GiB for a file of a few hundred bytes.
    png_set_keep_unknown_chunks(reader.Png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    PngLayout layout;
    if (!ReadPngHeader(reader, layout, !placed.TakesRgba())) {
        ThrowRefused(reader);
    }
    if (layout.Width == 0 || layout.Height == 0 || layout.PixelBytes == 0 ||
        layout.RowBytes > MaxPngRowBytes) {
        throw EInvalidGraphic();
    }
    // An interlaced picture is judged from its header, before any of it is read.
    const std::uint64_t held = layout.Interlaced ? std::uint64_t{layout.RowBytes} * layout.Height : 0;
    if (held > MaxPngImageBytes) {
        throw EInterlacedPngLimit();
    }
    const PlacedRegion region = placed.Begin(static_cast<int>(layout.Width), static_cast<int>(layout.Height));
    if (region.Width == 0 || region.Height == 0) {
        return;
    }
    const auto keptWidth = static_cast<std::uint32_t>(region.X + region.Width);
    if (!layout.Interlaced && keptWidth < layout.Width) {
        // Only the left part is needed: libpng decodes that part, cut from the file, alone.
        const std::vector<std::uint8_t> narrowed =
            NarrowedPng(source, {layout.Width, layout.Height, layout.BitDepth, layout.ColorType}, keptWidth,
                        static_cast<std::uint32_t>(region.Y + region.Height));
        if (!narrowed.empty()) {
            MemorySource cut(narrowed);
            placed.KeepRegion();
            DecodePngRows(cut, placed);
            return;
        }
    }
    const DecoderMemoryReservation reservation(held);
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
    if (layout.Interlaced) {
        pixels.resize(static_cast<std::size_t>(held));
        rows.resize(layout.Height);
        for (std::uint32_t y = 0; y < layout.Height; ++y) {
            rows[y] = pixels.data() + std::size_t{y} * layout.RowBytes;
        }
    } else {
        pixels.resize(layout.RowBytes);
    }
    std::vector<std::uint8_t> bgr(std::size_t{3} * static_cast<std::size_t>(region.Width));
    // Each kept pixel's coverage too, where it is asked for and the picture has transparency.
    std::vector<std::uint8_t> coverage(
        placed.WantsAlpha() && layout.PixelBytes == 4 ? static_cast<std::size_t>(region.Width) : 0);
    if (!ReadPngPixels(reader, layout, pixels.data(), rows.data(), bgr.data(),
                       coverage.empty() ? nullptr : coverage.data(), placed)) {
        ThrowRefused(reader);
    }
}

} // namespace dithora
