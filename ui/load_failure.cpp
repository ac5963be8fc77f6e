/*
 * Turns an exception caught while loading a picture into one line that names the file and the
 * cause. The exception's type picks the wording; only for a failed open is the file system asked
 * again, by OpenReason.
 */
#include "ui/load_failure.h"

#include "file_writing/escape.h"
#include "pictures/vcl_errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <unistd.h>

namespace dithora {

namespace {

// The system's reason a file can't be opened for reading, asked again: the loader keeps no errno.
std::string OpenReason(const std::string& path) {
    // Folders are tested first because a read-only open of one can succeed and would give no
    // reason. The error_code overload keeps this test from throwing.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return "a folder, not a file";
    }
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return "can't be read (" + std::string(std::strerror(errno)) + ")";
    }
    ::close(fd);
    // The file opens now, so the system has no reason left to quote.
    return "can't be read";
}

} // namespace

// The first matching type wins, so a type derived from another one tested here must stand before
// its base. Types not listed fall through to their own message.
std::string LoadFailureReason(const std::string& path, const std::exception& error) {
    std::string why;
    if (dynamic_cast<const EFOpenError*>(&error) != nullptr) {
        why = OpenReason(path);
    } else if (dynamic_cast<const ENotAPicture*>(&error) != nullptr) {
        why = "not a picture: its first bytes are those of no BMP, PNG, JPEG or GIF file";
    } else if (dynamic_cast<const ETruncatedGraphic*>(&error) != nullptr ||
               dynamic_cast<const EReadError*>(&error) != nullptr) {
        why = "cut short: the file ends before the picture's data does";
    } else if (dynamic_cast<const ELimitExceeded*>(&error) != nullptr) {
        why = std::string("too large: ") + error.what();
    } else if (dynamic_cast<const EInvalidGraphic*>(&error) != nullptr) {
        why = "damaged, or a kind of picture this program doesn't read";
    } else if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        why = "too large for the memory there is";
    } else {
        why = error.what();
    }
    return Escaped(path) + ": " + why;
}

} // namespace dithora
