/*
 * Turns a bitmap into the bytes of a PNG through libpng, or passes it to EncodeBmp. EncodePng owns
 * both the output vector and the PngWriter, and WritePng drives libpng, whose write callback
 * appends to that vector. An error raised by libpng or by the callback jumps back into WritePng,
 * which returns false, and EncodePng reports it as std::bad_alloc.
 */
#include "cli/picture_io.h"

#include "pictures/bitmap_writer.h"

#include <png.h>

#include <csetjmp>
#include <new>

namespace dithora::cli {

namespace {

// libpng requires that its error handler does not return, so this one jumps to the point WritePng
// marks with setjmp.
void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp. WritePng keeps no object with a destructor in its own frame, so
// a longjmp back into it skips no destructor; the writer lives in the caller's frame.

struct PngWriter {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    std::vector<std::uint8_t>* Out = nullptr;
    PngWriter() = default;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter() {
        if (Png != nullptr) {
            // Info is still null when creating it failed; the write struct is then destroyed
            // alone.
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
        // The exception must not pass through libpng's C frames, and a longjmp out of the handler
        // would skip the end of the catch. So the failure is only noted here, and raised through
        // png_error once the handler is left.
        appended = false;
    }
    if (!appended) {
        png_error(png, "out of memory");
    }
}

// A vector has nothing to flush, but with a null function libpng would use its own, which takes
// the io pointer for a FILE*.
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
