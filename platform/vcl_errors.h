#pragma once
// Exceptions raised by the platform layer. Each carries the user-visible text that the program's
// default handler shows; callers never compose these texts themselves.

#include <stdexcept>
#include <string>

namespace dithora {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be opened: "Cannot open file <name>".
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& fileName) : Exception("Cannot open file " + fileName) {}
};

// A stream that ends before the data it must hold: "Stream read error".
class EReadError : public Exception {
public:
    EReadError() : Exception("Stream read error") {}
};

// A file that is not a bitmap we accept: "Bitmap image is not valid".
class EInvalidGraphic : public Exception {
public:
    EInvalidGraphic() : Exception("Bitmap image is not valid") {}
};

} // namespace dithora
