/*
 * Builds the libjpeg table from the header's list, by linked address or by name lookup.
 */
#include "pictures/jpeg_library.h"

#ifndef DITHORA_LINKED_CODECS
#include "pictures/shared_library.h"
#endif

namespace dithora {

const JpegLibrary& Jpeg() {
    static const JpegLibrary library = [] {
        JpegLibrary functions;
#ifdef DITHORA_LINKED_CODECS
#define DITHORA_JPEG_TAKE(name) functions.name = &::name;
#else
        const SharedLibrary shared("JPEG pictures", DITHORA_JPEG_SONAME);
// The semicolon belongs here: the list puts no separator between entries, so each must expand to a
// whole statement.
#define DITHORA_JPEG_TAKE(name) shared.Take(functions.name, #name);
#endif
        DITHORA_JPEG_FUNCTIONS(DITHORA_JPEG_TAKE)
#undef DITHORA_JPEG_TAKE
        return functions;
    }();
    return library;
}

} // namespace dithora
