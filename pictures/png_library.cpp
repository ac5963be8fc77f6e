/*
 * Builds the function table by expanding one list of names with a macro that takes linked
 * addresses or looks each name up, so a function added there is filled too.
 */
#include "pictures/png_library.h"

#ifndef DITHORA_LINKED_CODECS
#include "pictures/shared_library.h"
#endif

namespace dithora {

const PngLibrary& Png() {
    static const PngLibrary library = [] {
        PngLibrary functions;
#ifdef DITHORA_LINKED_CODECS
#define DITHORA_PNG_TAKE(name) functions.name = &::name;
#else
        const SharedLibrary shared("PNG pictures", DITHORA_PNG_SONAME);
#define DITHORA_PNG_TAKE(name) shared.Take(functions.name, #name);
#endif
        DITHORA_PNG_FUNCTIONS(DITHORA_PNG_TAKE)
#undef DITHORA_PNG_TAKE
        return functions;
    }();
    return library;
}

} // namespace dithora
