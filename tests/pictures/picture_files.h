#pragma once
// Writes small PNG, JPEG and GIF files through the libraries themselves, so the loader's tests and
// the window tests can make any variant they need (16-bit PNG, CMYK JPEG, interlaced GIF...).

#include <gif_lib.h>
#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace dithora::test {

using Samples = std::vector<std::uint8_t>;

// rows[y] holds the row's samples as PNG stores them: 1 or 2 bytes a sample (big-endian), the
// colour type's channels in order.
inline void WritePngFile(const std::string& path, int width, int height, int colorType, int bitDepth,
                         const std::vector<Samples>& rows, int interlace = PNG_INTERLACE_NONE) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth,
                 colorType, interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            png_write_row(png, const_cast<png_bytep>(rows[static_cast<std::size_t>(y)].data()));
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

struct JpegSpec {
    int Width = 16;
    int Height = 16;
    int Components = 3;                 // of the samples given: 1 gray, 3 RGB, 4 CMYK
    J_COLOR_SPACE In = JCS_RGB;         // what the samples are
    J_COLOR_SPACE Stored = JCS_UNKNOWN; // what the file holds; JCS_UNKNOWN: libjpeg's default for In
    bool AdobeMarker = true;            // for CMYK/YCCK: libjpeg writes Adobe's marker by default
    bool Progressive = false;
    std::vector<jpeg_scan_info> Scans; // a scan script of the caller's, if not empty
    int Quality = 100;
};

// sample(x, y, c) gives channel c of pixel (x, y).
template <typename Sample> void WriteJpegFile(const std::string& path, const JpegSpec& spec, Sample sample) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(spec.Width);
    info.image_height = static_cast<JDIMENSION>(spec.Height);
    info.input_components = spec.Components;
    info.in_color_space = spec.In;
    jpeg_set_defaults(&info);
    if (spec.Stored != JCS_UNKNOWN) {
        jpeg_set_colorspace(&info, spec.Stored);
    }
    if (!spec.AdobeMarker) {
        info.write_Adobe_marker = FALSE;
    }
    jpeg_set_quality(&info, spec.Quality, TRUE);
    if (spec.Progressive) {
        jpeg_simple_progression(&info);
    }
    if (!spec.Scans.empty()) {
        info.scan_info = spec.Scans.data();
        info.num_scans = static_cast<int>(spec.Scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    Samples row(static_cast<std::size_t>(spec.Width * spec.Components));
    JSAMPROW pointer = row.data();
    for (int y = 0; y < spec.Height; ++y) {
        for (int x = 0; x < spec.Width; ++x) {
            for (int c = 0; c < spec.Components; ++c) {
                row[static_cast<std::size_t>(x * spec.Components + c)] = sample(x, y, c);
            }
        }
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

struct GifFrame {
    int Left = 0;
    int Top = 0;
    int Width = 1;
    int Height = 1;
    bool Interlaced = false;
    int Transparent = -1;              // a colour index, or -1 for none
    std::vector<std::uint8_t> Indices; // Width x Height, top row first
    int Disposal = 0;                  // what becomes of the frame before the next: 0 to 3
};

// A GIF89a of a screen and its frames, all using one global colour table of 0xRRGGBB entries
// (a power of two in number).
inline void WriteGifFile(const std::string& path, int screenWidth, int screenHeight,
                         const std::vector<std::uint32_t>& colors, const std::vector<GifFrame>& frames) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    EGifSetGifVersion(gif, true);
    std::vector<GifColorType> table;
    for (const std::uint32_t c : colors) {
        table.push_back({static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                         static_cast<GifByteType>(c)});
    }
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(table.size()), table.data());
    EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, map);
    for (const GifFrame& frame : frames) {
        if (frame.Transparent >= 0 || frame.Disposal != 0) {
            const GifByteType control[4] = {
                static_cast<GifByteType>(frame.Disposal << 2 | (frame.Transparent >= 0 ? 1 : 0)), 0, 0,
                static_cast<GifByteType>(std::max(frame.Transparent, 0))};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        EGifPutImageDesc(gif, frame.Left, frame.Top, frame.Width, frame.Height, frame.Interlaced, nullptr);
        // An interlaced frame's rows are stored pass by pass: every 8th from 0, from 4, every 4th
        // from 2, every 2nd from 1.
        std::vector<int> order;
        if (frame.Interlaced) {
            for (const auto& [start, step] :
                 std::array<std::pair<int, int>, 4>{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}}) {
                for (int y = start; y < frame.Height; y += step) {
                    order.push_back(y);
                }
            }
        } else {
            for (int y = 0; y < frame.Height; ++y) {
                order.push_back(y);
            }
        }
        for (const int y : order) {
            EGifPutLine(gif, const_cast<GifPixelType*>(frame.Indices.data() + y * frame.Width), frame.Width);
        }
    }
    GifFreeMapObject(map);
    EGifCloseFile(gif, &error);
}

} // namespace dithora::test
