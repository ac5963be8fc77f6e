#pragma once
// A shared library opened the first time a program needs it rather than at its start: the picture
// codecs (libpng, libjpeg, giflib) would otherwise cost every run their loading and relocation,
// although most runs read a BMP. A library stays open to the process's end, so the functions taken
// from it stay valid.

#include <cstring>
#include <string>

namespace dithora {

class SharedLibrary {
public:
    // Opens the library by its soname ("libpng16.so.16"), searched for as the dynamic loader searches
    // for a program's own libraries. `purpose` names what needs it in the message ("PNG pictures").
    // Throws ECodecUnavailable, naming the library and the loader's reason, when it can't be opened.
    SharedLibrary(std::string purpose, std::string soName);

    // Sets `to` to the library's function `name`. Throws ECodecUnavailable, naming the function, the
    // library and the loader's reason, when the library lacks it.
    template <typename Function> void Take(Function*& to, const char* name) const {
        void* const address = Find(name);
        static_assert(sizeof to == sizeof address, "function and data pointers differ in size");
        std::memcpy(&to, &address, sizeof to);
    }

private:
    void* Find(const char* name) const;

    std::string purpose_;
    std::string soName_;
    void* handle_ = nullptr;
};

} // namespace dithora
