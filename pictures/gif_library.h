#pragma once
// The giflib functions the picture loader calls, reached through one table: opened on first use
// (see shared_library.h), or linked into the program where it is built with the codecs linked in
// (DITHORA_LINKED_CODECS). Each field is named after the function it holds.

#include <gif_lib.h>

namespace dithora {

#define DITHORA_GIF_FUNCTIONS(X)                                                                             \
    X(DGifCloseFile)                                                                                         \
    X(DGifGetExtension)                                                                                      \
    X(DGifGetExtensionNext)                                                                                  \
    X(DGifGetImageDesc)                                                                                      \
    X(DGifGetLine)                                                                                           \
    X(DGifGetRecordType)                                                                                     \
    X(DGifOpen)

struct GifLibrary {
#define DITHORA_GIF_FIELD(name) decltype(&::name) name = nullptr;
    DITHORA_GIF_FUNCTIONS(DITHORA_GIF_FIELD)
#undef DITHORA_GIF_FIELD
};

// The table, filled on the first call (safe from several threads). Throws ECodecUnavailable when
// giflib can't be loaded or lacks one of the functions; a later call tries again.
const GifLibrary& Gif();

} // namespace dithora
