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

// A pipe, socket or character device named where the desktop program opens a picture: reading it
// could wait on another process for good, with the window frozen.
class ENotARegularFile : public Exception {
public:
    explicit ENotARegularFile(const std::string& fileName)
        : Exception("Cannot open file " + fileName + " (a pipe or device, not a regular file)") {}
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

// Two kinds of invalid file, with the same text, for callers that say more: bytes that begin as no
// format the loader reads, and a picture whose file ends before its data does.
class ENotAPicture : public EInvalidGraphic {};
class ETruncatedGraphic : public EInvalidGraphic {};

// A picture the loader refuses for what decoding it would cost rather than for being damaged; each
// limit has its own text so the user learns which one was met.
class ELimitExceeded : public Exception {
public:
    using Exception::Exception;
};

// A pipe, terminal or standard input longer than the loader holds in memory.
class EStreamTooLarge : public ELimitExceeded {
public:
    EStreamTooLarge() : ELimitExceeded("Input stream is larger than 256 MiB") {}
};

// A JPEG whose decoder would need more working memory than it is allowed.
class EJpegMemoryLimit : public ELimitExceeded {
public:
    EJpegMemoryLimit() : ELimitExceeded("JPEG image needs more than 320 MiB of memory to decode") {}
};

// An interlaced PNG, held whole while it decodes, larger than the loader holds.
class EInterlacedPngLimit : public ELimitExceeded {
public:
    EInterlacedPngLimit()
        : ELimitExceeded("Interlaced PNG image needs more than 128 MiB of memory to decode") {}
};

// An interlaced GIF whose passes would take longer to decode than the loader spends.
class EInterlacedGifLimit : public ELimitExceeded {
public:
    EInterlacedGifLimit() : ELimitExceeded("Interlaced GIF image is larger than 100 million pixels") {}
};

// A part to scale down longer than the loader averages.
class EScaledSideLimit : public ELimitExceeded {
public:
    EScaledSideLimit() : ELimitExceeded("Picture is longer than 1000000 pixels on a side to scale") {}
};

// A progressive JPEG with more scans than the loader decodes.
class EJpegScanLimit : public ELimitExceeded {
public:
    EJpegScanLimit() : ELimitExceeded("JPEG image has more than 100 scans") {}
};

} // namespace dithora
