/*
 * Fills the giflib table once by expanding one macro over the header's function list.
 */
#include "pictures/gif_library.h"

#ifndef DITHORA_LINKED_CODECS
#include "pictures/shared_library.h"
#endif

namespace dithora {

const GifLibrary& Gif() {
    // An exception leaves this static uninitialized, so the next call runs the lambda again.
    static const GifLibrary library = [] {
        GifLibrary functions;
#ifdef DITHORA_LINKED_CODECS
#define DITHORA_GIF_TAKE(name) functions.name = &::name;
#else
        const SharedLibrary shared("GIF pictures", DITHORA_GIF_SONAME);
#define DITHORA_GIF_TAKE(name) shared.Take(functions.name, #name);
#endif
        DITHORA_GIF_FUNCTIONS(DITHORA_GIF_TAKE)
#undef DITHORA_GIF_TAKE
        return functions;
    }();
    return library;
}

} // namespace dithora
