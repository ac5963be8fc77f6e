#include "pictures/shared_library.h"

#include "pictures/vcl_errors.h"

#include <dlfcn.h>

#include <utility>

namespace dithora {

namespace {

std::string LoaderReason() {
    const char* reason = ::dlerror();
    return reason != nullptr ? reason : "unknown reason";
}

} // namespace

SharedLibrary::SharedLibrary(std::string purpose, std::string soName)
    : purpose_(std::move(purpose)), soName_(std::move(soName)) {
    // RTLD_NOW: a library that lacks a function it needs fails here, with the loader's message,
    // rather than ending the process in the middle of a picture.
    handle_ = ::dlopen(soName_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        throw ECodecUnavailable(purpose_ + " need " + soName_ + ", which can't be loaded: " + LoaderReason());
    }
}

void* SharedLibrary::Find(const char* name) const {
    static_cast<void>(::dlerror());
    void* const address = ::dlsym(handle_, name);
    if (address == nullptr) {
        throw ECodecUnavailable(purpose_ + " need " + name + " of " + soName_ +
                                ", which can't be found: " + LoaderReason());
    }
    return address;
}

} // namespace dithora
