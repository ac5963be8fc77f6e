// A wide PNG's left part cut from the file before libpng decodes it: the same pixels as the whole
// picture decoded and then cut, for every colour type, sample depth and row filter, and damaged
// pixel data refused as before.

#include "pictures/byte_source.h"
#include "pictures/picture_loader.h"
#include "pictures/png_narrowed.h"
#include "pictures/vcl_errors.h"
#include "png_chunks.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace dithora {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct PngCase {
    const char* Name;
    int ColorType;
    int BitDepth;
    bool Transparency; // a tRNS chunk: a palette's alphas, or the one transparent gray or colour
};

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}

// A width x height picture of samples from a fixed sequence, every row with the given filter, the
// pixel data in many small chunks, and a text chunk before them. Flat: every sample is 0 but one a
// row, and the pixel data is one chunk, so a few bytes of it inflate to many rows.
Bytes WritePng(const PngCase& c, int width, int height, int filter, bool flat = false) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), c.BitDepth,
                 c.ColorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (int i = 0; i < 256; ++i) {
        palette.push_back(
            {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 5)});
    }
    std::vector<png_byte> alphas;
    for (int i = 0; i < 256; ++i) {
        alphas.push_back(static_cast<png_byte>(i * 53));
    }
    const int entries = 1 << std::min(c.BitDepth, 8);
    if (c.ColorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette.data(), entries);
    }
    if (c.Transparency) {
        png_color_16 transparent{};
        transparent.gray = transparent.red = 3;
        transparent.green = 1;
        transparent.blue = 2;
        png_set_tRNS(png, info, alphas.data(), c.ColorType == PNG_COLOR_TYPE_PALETTE ? entries : 0,
                     &transparent);
    }
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>("skipped when the picture is cut");
    png_set_text(png, info, &text, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
    png_set_compression_buffer_size(png, flat ? 1 << 20 : 61);
    png_write_info(png, info);
    // Enough for any colour type and depth (4 channels of 2 bytes); libpng takes what the row needs.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 8;
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        Bytes row(rowBytes);
        for (auto& b : row) {
            seed = seed * 1103515245 + 12345;
            // Small values now and then, so the transparent gray and colour (3, 1, 2) occur.
            b = static_cast<std::uint8_t>((seed >> 16) % 7 == 0 ? (seed >> 8) % 4 : seed >> 24);
        }
        if (flat) {
            std::fill(row.begin(), row.end(), 0);
            row[static_cast<std::size_t>(y) % row.size()] = 0xFF;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The left keptWidth x keptHeight part of a picture.
TBitmap Cut(const TBitmap& whole, int keptWidth, int keptHeight) {
    TBitmap part(keptWidth, keptHeight);
    for (int y = 0; y < keptHeight; ++y) {
        std::copy_n(whole.ScanLine(y), static_cast<std::size_t>(keptWidth) * 3, part.ScanLine(y));
    }
    return part;
}

std::uint32_t WidthInHeader(const Bytes& png) {
    return std::uint32_t{png[16]} << 24 | std::uint32_t{png[17]} << 16 | std::uint32_t{png[18]} << 8 |
           png[19];
}

const PngCase Cases[] = {
    {"gray 1", PNG_COLOR_TYPE_GRAY, 1, false},
    {"gray 2", PNG_COLOR_TYPE_GRAY, 2, false},
    {"gray 4", PNG_COLOR_TYPE_GRAY, 4, false},
    {"gray 8", PNG_COLOR_TYPE_GRAY, 8, false},
    {"gray 8, transparent 3", PNG_COLOR_TYPE_GRAY, 8, true},
    {"gray 16", PNG_COLOR_TYPE_GRAY, 16, false},
    {"gray and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
    {"gray and alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
    {"rgb 8", PNG_COLOR_TYPE_RGB, 8, false},
    {"rgb 8, transparent (3, 1, 2)", PNG_COLOR_TYPE_RGB, 8, true},
    {"rgb 16", PNG_COLOR_TYPE_RGB, 16, false},
    {"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
    {"rgba 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
    {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false},
    {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, true},
    {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false},
    {"palette 8, alphas", PNG_COLOR_TYPE_PALETTE, 8, true},
};

TEST(PngNarrowed, LeftPartEqualsTheWholePictureCut) {
    constexpr int width = 43;
    constexpr int height = 6;
    const std::pair<int, int> kept[] = {{1, 6}, {5, 2}, {17, 6}, {42, 3}};
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                           PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    for (const PngCase& c : Cases) {
        for (const int filter : filters) {
            SCOPED_TRACE(std::string(c.Name) + ", filter " + std::to_string(filter));
            const Bytes file = WritePng(c, width, height, filter);
            const TBitmap whole = LoadPictureFromBytes(file);
            ASSERT_EQ(whole.Width(), width);
            for (const auto& [keptWidth, keptHeight] : kept) {
                SCOPED_TRACE(std::to_string(keptWidth) + " x " + std::to_string(keptHeight));
                MemorySource source(file);
                const Bytes cut = NarrowedPng(source, {width, height, c.BitDepth, c.ColorType},
                                              static_cast<std::uint32_t>(keptWidth),
                                              static_cast<std::uint32_t>(keptHeight));
                ASSERT_GT(cut.size(), 24u);
                EXPECT_EQ(WidthInHeader(cut), static_cast<std::uint32_t>(keptWidth));
                EXPECT_EQ(LoadPictureFromBytes(cut), Cut(whole, keptWidth, keptHeight));
                EXPECT_EQ(LoadPictureFromBytes(file, keptWidth, keptHeight),
                          Cut(whole, keptWidth, keptHeight));
            }
        }
    }
}

TEST(PngNarrowed, RowsInflatedFromTheLastChunkAreAllKept) {
    // 8 rows of 30000 gray bytes from a few hundred bytes of pixel data, all in one chunk: zlib
    // consumes that chunk long before it has given out the rows, which must still all come out.
    const PngCase gray{"gray 8", PNG_COLOR_TYPE_GRAY, 8, false};
    const Bytes file = WritePng(gray, 30000, 8, PNG_FILTER_UP, true);
    ASSERT_LT(file.size(), 4000u);
    const TBitmap whole = LoadPictureFromBytes(file);
    MemorySource source(file);
    const Bytes cut = NarrowedPng(source, {30000, 8, 8, PNG_COLOR_TYPE_GRAY}, 240, 8);
    EXPECT_EQ(LoadPictureFromBytes(cut), Cut(whole, 240, 8));
    EXPECT_EQ(LoadPictureFromBytes(file, 240, 128), Cut(whole, 240, 8));
}

TEST(PngNarrowed, KeptBytesOverSeveralStoredBlocks) {
    // A stored block holds at most 65535 bytes: the kept bytes end inside a block, or exactly at the
    // end of the second one (255-byte rows, 514 of them).
    struct BlockCase {
        PngCase Png;
        int Width, Height, KeptWidth, KeptHeight;
    };
    const BlockCase cases[] = {
        {{"rgba 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false}, 300, 130, 240, 128},
        {{"gray 8", PNG_COLOR_TYPE_GRAY, 8, false}, 300, 514, 254, 514},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.Png.Name);
        const Bytes file = WritePng(c.Png, c.Width, c.Height, PNG_ALL_FILTERS);
        const TBitmap whole = LoadPictureFromBytes(file);
        MemorySource source(file);
        const Bytes cut =
            NarrowedPng(source,
                        {static_cast<std::uint32_t>(c.Width), static_cast<std::uint32_t>(c.Height),
                         c.Png.BitDepth, c.Png.ColorType},
                        static_cast<std::uint32_t>(c.KeptWidth), static_cast<std::uint32_t>(c.KeptHeight));
        EXPECT_EQ(LoadPictureFromBytes(cut), Cut(whole, c.KeptWidth, c.KeptHeight));
    }
}

TEST(PngNarrowed, DamagedOrShortPixelDataIsRefused) {
    const PngCase rgb{"rgb 8", PNG_COLOR_TYPE_RGB, 8, false};
    const Bytes good = WritePng(rgb, 43, 6, PNG_FILTER_PAETH);
    const test::PngChunk idat = test::FindPngChunk(good, "IDAT");
    ASSERT_GT(idat.Length, 4u);

    Bytes badChecksum = good;
    badChecksum[idat.DataAt + 2] ^= 0x10;

    Bytes badStream = good;
    badStream[idat.DataAt] ^= 0x0F; // the zlib header's compression method
    test::FixPngChunkCrc(badStream, idat);

    // The file ends in the first pixel-data chunk.
    const Bytes truncated(good.begin(),
                          good.begin() + static_cast<std::ptrdiff_t>(idat.DataAt + idat.Length / 2));

    const struct {
        const char* Name;
        const Bytes& File;
    } damaged[] = {{"a pixel-data chunk's checksum", badChecksum},
                   {"the zlib stream", badStream},
                   {"the file ends in the pixel data", truncated}};
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.Name);
        MemorySource source(d.File);
        EXPECT_THROW(NarrowedPng(source, {43, 6, 8, PNG_COLOR_TYPE_RGB}, 20, 6), EInvalidGraphic);
        EXPECT_THROW(LoadPictureFromBytes(d.File, 20, 6), EInvalidGraphic);
    }
}

TEST(PngNarrowed, PixelDataEndingBeforeTheKeptRowsIsRefused) {
    // The file says 6 rows; its pixel data holds 3 (the stream of a 43 x 3 picture). A cut of the
    // top 3 rows still reads; one of 4 rows is refused.
    const PngCase gray{"gray 8", PNG_COLOR_TYPE_GRAY, 8, false};
    Bytes file = WritePng(gray, 43, 3, PNG_FILTER_SUB);
    file[23] = 6; // the height's low byte
    // The header's own checksum then no longer matches: make it right again.
    test::FixPngChunkCrc(file, test::FindPngChunk(file, "IHDR"));
    MemorySource three(file);
    EXPECT_EQ(LoadPictureFromBytes(file, 20, 3).Height(), 3);
    EXPECT_THROW(NarrowedPng(three, {43, 6, 8, PNG_COLOR_TYPE_GRAY}, 20, 4), EInvalidGraphic);
    EXPECT_THROW(LoadPictureFromBytes(file, 20, 4), EInvalidGraphic);
}

} // namespace
} // namespace dithora
