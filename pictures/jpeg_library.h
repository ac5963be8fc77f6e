#pragma once
// The libjpeg functions the picture loader calls, reached through one table: opened on first use
// (see shared_library.h), or linked into the program where it is built with the codecs linked in
// (DITHORA_LINKED_CODECS). Each field is named after the function it holds.

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace dithora {

#define DITHORA_JPEG_FUNCTIONS(X)                                                                            \
    X(jpeg_CreateDecompress)                                                                                 \
    X(jpeg_abort_decompress)                                                                                 \
    X(jpeg_crop_scanline)                                                                                    \
    X(jpeg_destroy_decompress)                                                                               \
    X(jpeg_read_header)                                                                                      \
    X(jpeg_read_scanlines)                                                                                   \
    X(jpeg_resync_to_restart)                                                                                \
    X(jpeg_start_decompress)                                                                                 \
    X(jpeg_std_error)

struct JpegLibrary {
#define DITHORA_JPEG_FIELD(name) decltype(&::name) name = nullptr;
    DITHORA_JPEG_FUNCTIONS(DITHORA_JPEG_FIELD)
#undef DITHORA_JPEG_FIELD
};

// The table, filled on the first call (safe from several threads). Throws ECodecUnavailable when
// libjpeg can't be loaded or lacks one of the functions; a later call tries again.
const JpegLibrary& Jpeg();

} // namespace dithora
