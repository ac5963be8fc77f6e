#pragma once
// The libpng functions the picture loader and the command line's PNG writer call, and the zlib
// functions the loader uses to cut wide pictures (png_narrowed.h; found through libpng, which needs
// zlib), reached through one table: opened on first use (see shared_library.h), or linked into the
// program where it is built with the codecs linked in (DITHORA_LINKED_CODECS). Each field is named
// after the function it holds.

#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace dithora {

#define DITHORA_PNG_FUNCTIONS(X)                                                                             \
    X(png_create_info_struct)                                                                                \
    X(png_create_read_struct)                                                                                \
    X(png_create_write_struct)                                                                               \
    X(png_destroy_read_struct)                                                                               \
    X(png_destroy_write_struct)                                                                              \
    X(png_error)                                                                                             \
    X(png_get_IHDR)                                                                                          \
    X(png_get_io_ptr)                                                                                        \
    X(png_get_rowbytes)                                                                                      \
    X(png_longjmp)                                                                                           \
    X(png_read_image)                                                                                        \
    X(png_read_info)                                                                                         \
    X(png_read_row)                                                                                          \
    X(png_read_update_info)                                                                                  \
    X(png_set_IHDR)                                                                                          \
    X(png_set_bgr)                                                                                           \
    X(png_set_expand)                                                                                        \
    X(png_set_gray_to_rgb)                                                                                   \
    X(png_set_interlace_handling)                                                                            \
    X(png_set_keep_unknown_chunks)                                                                           \
    X(png_set_longjmp_fn)                                                                                    \
    X(png_set_option)                                                                                        \
    X(png_set_read_fn)                                                                                       \
    X(png_set_scale_16)                                                                                      \
    X(png_set_write_fn)                                                                                      \
    X(png_write_end)                                                                                         \
    X(png_write_info)                                                                                        \
    X(png_write_row)                                                                                         \
    X(adler32)                                                                                               \
    X(crc32)                                                                                                 \
    X(inflate)                                                                                               \
    X(inflateEnd)                                                                                            \
    X(inflateInit_)                                                                                          \
    X(inflateValidate)

struct PngLibrary {
#define DITHORA_PNG_FIELD(name) decltype(&::name) name = nullptr;
    DITHORA_PNG_FUNCTIONS(DITHORA_PNG_FIELD)
#undef DITHORA_PNG_FIELD
};

// The table, filled on the first call (safe from several threads). Throws ECodecUnavailable when
// libpng can't be loaded or lacks one of the functions; a later call tries again.
const PngLibrary& Png();

// What libpng's png_jmpbuf macro gives, through the table: the buffer libpng's errors jump to.
inline std::jmp_buf& PngJumpBuffer(png_structp png) {
    return *Png().png_set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf));
}

} // namespace dithora
