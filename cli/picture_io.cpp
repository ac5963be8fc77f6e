#include "cli/picture_io.h"

#include "core/conversion_state.h"
#include "platform/bitmap_writer.h"
#include "platform/vcl_errors.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace dithora::cli {

namespace {

// Decoding refuses pictures whose working copy would need more than this; a picture that large would
// be cut to 240 x 128 anyway.
constexpr std::uint64_t MaxDecodeBytes = 128ull * 1024 * 1024;

// libpng and libjpeg report errors by longjmp. Every function below that calls setjmp keeps no object
// with a destructor in its own frame (only references and plain values), so a longjmp back into it
// skips no destructor; the objects that need cleaning up live in the caller's frame.

// ---- PNG ----

struct PngReader {
    std::FILE* File = nullptr;
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    PngReader() = default;
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    ~PngReader() {
        if (Png != nullptr) {
            png_destroy_read_struct(&Png, Info != nullptr ? &Info : nullptr, nullptr);
        }
        if (File != nullptr) {
            std::fclose(File);
        }
    }
};

void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

struct PngLayout {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    bool Interlaced = false;
    std::size_t RowBytes = 0; // after the transforms: 4 bytes a pixel, blue, green, red, alpha
};

bool ReadPngHeader(PngReader& reader, PngLayout& layout) {
    if (setjmp(png_jmpbuf(reader.Png))) {
        return false;
    }
    png_init_io(reader.Png, reader.File);
    png_read_info(reader.Png, reader.Info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(reader.Png, reader.Info, &width, &height, &bitDepth, &colorType, &interlace, nullptr,
                 nullptr);
    // Every kind of PNG becomes 8-bit blue, green, red, alpha: palettes and gray expanded, 16-bit
    // samples cut to their high byte, an opaque alpha added where the file has none.
    png_set_expand(reader.Png);
    png_set_strip_16(reader.Png);
    png_set_gray_to_rgb(reader.Png);
    png_set_bgr(reader.Png);
    png_set_filler(reader.Png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(reader.Png);
    png_read_update_info(reader.Png, reader.Info);
    layout.Width = width;
    layout.Height = height;
    layout.Interlaced = interlace != PNG_INTERLACE_NONE;
    layout.RowBytes = png_get_rowbytes(reader.Png, reader.Info);
    return true;
}

// Transparent pixels are shown over white, the paper colour of the target screens.
void CopyBgraRow(const std::uint8_t* from, std::uint8_t* to, int width) {
    for (int x = 0; x < width; ++x) {
        const unsigned alpha = from[3];
        for (int c = 0; c < 3; ++c) {
            to[c] = static_cast<std::uint8_t>((from[c] * alpha + 255u * (255u - alpha) + 127u) / 255u);
        }
        from += 4;
        to += 3;
    }
}

// Non-interlaced: reads only the rows that are kept, through one row buffer. Interlaced: every pass
// covers the whole picture, so all rows are read into rows[].
bool ReadPngPixels(PngReader& reader, const PngLayout& layout, std::uint8_t* rowBuffer, png_bytep* rows,
                   TBitmap& bitmap) {
    if (setjmp(png_jmpbuf(reader.Png))) {
        return false;
    }
    if (layout.Interlaced) {
        png_read_image(reader.Png, rows);
        for (int y = 0; y < bitmap.Height(); ++y) {
            CopyBgraRow(rows[y], bitmap.ScanLine(y), bitmap.Width());
        }
    } else {
        for (int y = 0; y < bitmap.Height(); ++y) {
            png_read_row(reader.Png, rowBuffer, nullptr);
            CopyBgraRow(rowBuffer, bitmap.ScanLine(y), bitmap.Width());
        }
    }
    return true;
}

TBitmap LoadPng(std::FILE* file) {
    PngReader reader;
    reader.File = file;
    reader.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (reader.Png == nullptr) {
        throw EInvalidGraphic();
    }
    reader.Info = png_create_info_struct(reader.Png);
    if (reader.Info == nullptr) {
        throw EInvalidGraphic();
    }
    PngLayout layout;
    if (!ReadPngHeader(reader, layout) || layout.Width == 0 || layout.Height == 0 ||
        layout.RowBytes < std::uint64_t{layout.Width} * 4 || layout.RowBytes > MaxDecodeBytes) {
        throw EInvalidGraphic();
    }
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
    if (layout.Interlaced) {
        const std::uint64_t total = std::uint64_t{layout.RowBytes} * layout.Height;
        if (total > MaxDecodeBytes) {
            throw EInvalidGraphic();
        }
        pixels.resize(static_cast<std::size_t>(total));
        rows.resize(layout.Height);
        for (std::uint32_t y = 0; y < layout.Height; ++y) {
            rows[y] = pixels.data() + std::size_t{y} * layout.RowBytes;
        }
    } else {
        pixels.resize(layout.RowBytes);
    }
    TBitmap bitmap(static_cast<int>(std::min<std::uint32_t>(layout.Width, MaxImageWidth)),
                   static_cast<int>(std::min<std::uint32_t>(layout.Height, MaxImageHeight)));
    if (!ReadPngPixels(reader, layout, pixels.data(), rows.data(), bitmap)) {
        throw EInvalidGraphic();
    }
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetHandleType(TBitmapHandleType::bmDIB);
    return bitmap;
}

// ---- JPEG ----

struct JpegErrorManager {
    jpeg_error_mgr Base; // first, so that libjpeg's pointer to it is also a pointer to the whole
    std::jmp_buf Jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->Jump, 1);
}

// libjpeg reports damaged data (a file cut short, extraneous bytes) as warnings (level -1) and
// carries on with made-up pixels; such a file is refused like any other corrupt one.
void JpegEmitMessage(j_common_ptr info, int level) {
    if (level < 0) {
        JpegErrorExit(info);
    }
}

void JpegOutputMessage(j_common_ptr) {}

struct JpegReader {
    std::FILE* File = nullptr;
    jpeg_decompress_struct Info{};
    JpegErrorManager Error{};
    bool Created = false;
    JpegReader() = default;
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
    ~JpegReader() {
        if (Created) {
            jpeg_destroy_decompress(&Info);
        }
        if (File != nullptr) {
            std::fclose(File);
        }
    }
};

bool ReadJpegHeader(JpegReader& reader) {
    if (setjmp(reader.Error.Jump)) {
        return false;
    }
    jpeg_create_decompress(&reader.Info);
    reader.Created = true;
    jpeg_stdio_src(&reader.Info, reader.File);
    jpeg_read_header(&reader.Info, TRUE);
    // libjpeg-turbo converts gray and YCbCr straight into our blue, green, red order.
    reader.Info.out_color_space = JCS_EXT_BGR;
    return true;
}

bool ReadJpegPixels(JpegReader& reader, std::uint8_t* rowBuffer, TBitmap& bitmap) {
    if (setjmp(reader.Error.Jump)) {
        return false;
    }
    jpeg_start_decompress(&reader.Info);
    if (reader.Info.output_components != 3) {
        return false;
    }
    const std::size_t keptBytes = std::size_t{3} * static_cast<std::size_t>(bitmap.Width());
    JSAMPROW row = rowBuffer;
    for (int y = 0; y < bitmap.Height(); ++y) {
        if (jpeg_read_scanlines(&reader.Info, &row, 1) != 1) {
            return false;
        }
        std::memcpy(bitmap.ScanLine(y), rowBuffer, keptBytes);
    }
    // The rows below the kept part are never decoded.
    jpeg_abort_decompress(&reader.Info);
    return true;
}

TBitmap LoadJpeg(std::FILE* file) {
    JpegReader reader;
    reader.File = file;
    reader.Info.err = jpeg_std_error(&reader.Error.Base);
    reader.Error.Base.error_exit = JpegErrorExit;
    reader.Error.Base.emit_message = JpegEmitMessage;
    reader.Error.Base.output_message = JpegOutputMessage;
    if (!ReadJpegHeader(reader)) {
        throw EInvalidGraphic();
    }
    const std::uint64_t width = reader.Info.image_width;
    const std::uint64_t height = reader.Info.image_height;
    // A progressive JPEG keeps the coefficients of the whole picture while it decodes.
    if (width == 0 || height == 0 || width * 3 > MaxDecodeBytes ||
        (jpeg_has_multiple_scans(&reader.Info) && width * height * 3 > MaxDecodeBytes)) {
        throw EInvalidGraphic();
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width * 3));
    TBitmap bitmap(static_cast<int>(std::min<std::uint64_t>(width, MaxImageWidth)),
                   static_cast<int>(std::min<std::uint64_t>(height, MaxImageHeight)));
    if (!ReadJpegPixels(reader, row.data(), bitmap)) {
        throw EInvalidGraphic();
    }
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetHandleType(TBitmapHandleType::bmDIB);
    return bitmap;
}

// ---- PNG writing ----

struct PngWriter {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    std::vector<std::uint8_t>* Out = nullptr;
    PngWriter() = default;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter() {
        if (Png != nullptr) {
            png_destroy_write_struct(&Png, Info != nullptr ? &Info : nullptr);
        }
    }
};

void PngAppend(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bool appended = true;
    try {
        out->insert(out->end(), data, data + length);
    } catch (...) {
        appended = false;
    }
    if (!appended) {
        png_error(png, "out of memory");
    }
}

void PngFlush(png_structp) {}

bool WritePng(PngWriter& writer, const TBitmap& bitmap) {
    if (setjmp(png_jmpbuf(writer.Png))) {
        return false;
    }
    png_set_write_fn(writer.Png, writer.Out, PngAppend, PngFlush);
    png_set_IHDR(writer.Png, writer.Info, static_cast<png_uint_32>(bitmap.Width()),
                 static_cast<png_uint_32>(bitmap.Height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer.Png, writer.Info);
    png_set_bgr(writer.Png); // our rows are blue, green, red
    for (int y = 0; y < bitmap.Height(); ++y) {
        png_write_row(writer.Png, bitmap.ScanLine(y));
    }
    png_write_end(writer.Png, nullptr);
    return true;
}

} // namespace

TBitmap LoadPicture(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw EFOpenError(path);
    }
    std::uint8_t signature[8] = {};
    const std::size_t got = std::fread(signature, 1, sizeof signature, file);
    constexpr std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got == sizeof signature && std::memcmp(signature, pngSignature, sizeof signature) == 0) {
        std::rewind(file);
        return LoadPng(file); // closes the file
    }
    if (got >= 3 && signature[0] == 0xFF && signature[1] == 0xD8 && signature[2] == 0xFF) {
        std::rewind(file);
        return LoadJpeg(file);
    }
    std::fclose(file);
    TBitmap bitmap;
    bitmap.LoadFromFile(path, MaxImageWidth, MaxImageHeight);
    return bitmap;
}

std::vector<std::uint8_t> EncodePng(const TBitmap& bitmap) {
    std::vector<std::uint8_t> out;
    PngWriter writer;
    writer.Out = &out;
    writer.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (writer.Png == nullptr) {
        throw std::bad_alloc();
    }
    writer.Info = png_create_info_struct(writer.Png);
    if (writer.Info == nullptr || !WritePng(writer, bitmap)) {
        throw std::bad_alloc();
    }
    return out;
}

std::vector<std::uint8_t> EncodePicture(const TBitmap& bitmap, PictureFileType type) {
    return type == PictureFileType::Png ? EncodePng(bitmap) : EncodeBmp(bitmap);
}

} // namespace dithora::cli
