/*
 * Serves bytes to the decoders from memory or from a file, and drains unseekable streams into a
 * vector. Both sources keep a position that Seek clamps to the size and Read advances. The file
 * source first copies what its window holds, then either refills the window or, for large
 * requests, reads straight into the caller's buffer.
 */
#include "platform/byte_source.h"

#include "platform/vcl_errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace dithora {

std::size_t MemorySource::Read(std::uint8_t* to, std::size_t count) {
    // Seek and Read keep position_ at or below the size, so this subtraction can't wrap.
    const std::size_t n = std::min(count, bytes_.size() - position_);
    if (n > 0) {
        std::memcpy(to, bytes_.data() + position_, n);
    }
    position_ += n;
    return n;
}

void MemorySource::Seek(std::uint64_t offset) {
    position_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_.size()));
}

namespace {

// Bytes the window of a file holds: a whole picture of the largest size taken, in one or two reads.
constexpr std::size_t WindowBytes = std::size_t{64} << 10;

// pread, again where a signal interrupted it; throws EReadError when the system fails to read.
std::size_t ReadAt(int fd, std::uint8_t* to, std::size_t count, std::uint64_t offset) {
    // A result of 0 means the end of the file, and a short count is passed on as it is.
    for (;;) {
        const ssize_t got = ::pread(fd, to, count, static_cast<off_t>(offset));
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            throw EReadError();
        }
    }
}

} // namespace

FileSource::FileSource(const std::string& fileName) : fd_(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) {
        throw EFOpenError(fileName);
    }
    const off_t size = ::lseek(fd_, 0, SEEK_END);
    // The destructor doesn't run when a constructor throws, so the descriptor is closed here.
    if (size < 0) {
        ::close(fd_);
        throw EFOpenError(fileName);
    }
    size_ = static_cast<std::uint64_t>(size);
}

FileSource::~FileSource() {
    ::close(fd_);
}

std::size_t FileSource::Fill(std::uint64_t start) {
    if (window_.empty()) {
        window_.resize(WindowBytes);
    }
    windowStart_ = start;
    windowLength_ = 0; // nothing held should the read fail
    windowLength_ = ReadAt(fd_, window_.data(), window_.size(), start);
    return windowLength_;
}

std::size_t FileSource::Read(std::uint8_t* to, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const std::size_t wanted = count - done;
        if (position_ >= windowStart_ && position_ < windowStart_ + windowLength_) {
            const auto inWindow = static_cast<std::size_t>(position_ - windowStart_);
            const std::size_t n = std::min(wanted, windowLength_ - inWindow);
            std::memcpy(to + done, window_.data() + inWindow, n);
            done += n;
            position_ += n;
            continue;
        }
        // A request of a window's size or more gains nothing from buffering, so it bypasses the
        // window and leaves its content unchanged.
        if (wanted >= WindowBytes) {
            const std::size_t got = ReadAt(fd_, to + done, wanted, position_);
            if (got == 0) {
                break;
            }
            done += got;
            position_ += got;
            continue;
        }
        // Reading backwards, the window ends where this read ends; otherwise it starts here.
        std::uint64_t start = position_;
        // Example: with the window at 100000, a read of 300 bytes at 90000 fills from 24764, so
        // the window ends at 90300 and the rows before it are already held.
        if (windowLength_ > 0 && position_ < windowStart_) {
            start = position_ + wanted > WindowBytes ? position_ + wanted - WindowBytes : 0;
        }
        if (Fill(start) == 0 || position_ >= windowStart_ + windowLength_) {
            break; // the end of the file
        }
    }
    return done;
}

void FileSource::Seek(std::uint64_t offset) {
    position_ = std::min(offset, size_);
}

std::vector<std::uint8_t> ReadWholeStream(std::FILE* stream) {
    std::vector<std::uint8_t> bytes;
    constexpr std::size_t chunk = std::size_t{1} << 20;
    while (true) {
        const std::size_t old = bytes.size();
        bytes.resize(old + chunk);
        const std::size_t n = std::fread(bytes.data() + old, 1, chunk, stream);
        bytes.resize(old + n);
        // Checked after each chunk, so memory passes the limit by at most one chunk; a stream of
        // exactly the limit is accepted.
        if (bytes.size() > MaxStreamBytes) {
            throw EStreamTooLarge();
        }
        // A short fread means either the end or a failure, and only ferror tells them apart.
        if (n < chunk) {
            if (std::ferror(stream) != 0) {
                throw EReadError();
            }
            return bytes;
        }
    }
}

} // namespace dithora
