#include "pictures/byte_source.h"

#include "pictures/vcl_errors.h"

#include <algorithm>
#include <cstring>

namespace dithora {

std::size_t MemorySource::Read(std::uint8_t* to, std::size_t count) {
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

FileSource::FileSource(const std::string& fileName) : file_(std::fopen(fileName.c_str(), "rb")) {
    if (file_ == nullptr) {
        throw EFOpenError(fileName);
    }
    // long is 64 bits on the systems we build for, so files over 2 GiB are measured correctly.
    if (std::fseek(file_, 0, SEEK_END) != 0) {
        std::fclose(file_);
        throw EFOpenError(fileName);
    }
    const long size = std::ftell(file_);
    if (size < 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
        std::fclose(file_);
        throw EFOpenError(fileName);
    }
    size_ = static_cast<std::uint64_t>(size);
}

std::span<const std::uint8_t> FileSource::View(std::uint64_t offset, std::size_t count) {
    if (file_ != nullptr && size_ <= WholeFileBytes) {
        const long position = std::ftell(file_);
        if (position < 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
            throw EReadError();
        }
        const auto wanted = static_cast<std::size_t>(size_);
        whole_.reset(new std::uint8_t[wanted]);
        // A request this large is read straight into whole_, not through stdio's buffer.
        const std::size_t got = std::fread(whole_.get(), 1, wanted, file_);
        if (got < wanted && std::ferror(file_) != 0) {
            throw EReadError();
        }
        std::fclose(file_);
        file_ = nullptr;
        // A file that shrank since it was measured ends where its reading ended.
        size_ = got;
        position_ =
            static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(position), size_));
    }
    if (file_ != nullptr) {
        return {};
    }
    return ViewOf({whole_.get(), static_cast<std::size_t>(size_)}, offset, count);
}

FileSource::~FileSource() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

std::size_t FileSource::Read(std::uint8_t* to, std::size_t count) {
    if (file_ == nullptr) {
        const std::size_t n = std::min(count, static_cast<std::size_t>(size_) - position_);
        if (n > 0) {
            std::memcpy(to, whole_.get() + position_, n);
        }
        position_ += n;
        return n;
    }
    const std::size_t n = std::fread(to, 1, count, file_);
    if (n < count && std::ferror(file_) != 0) {
        throw EReadError();
    }
    return n;
}

void FileSource::Seek(std::uint64_t offset) {
    if (file_ == nullptr) {
        position_ = static_cast<std::size_t>(std::min(offset, size_));
        return;
    }
    if (std::fseek(file_, static_cast<long>(std::min(offset, size_)), SEEK_SET) != 0) {
        throw EReadError();
    }
}

std::vector<std::uint8_t> ReadWholeStream(std::FILE* stream) {
    constexpr std::size_t chunk = std::size_t{1} << 20;
    // Room for the largest stream taken and the chunk that shows it is too long, held from the start:
    // grown by doubling, the buffer would take twice the limit before the stream is refused. Pages
    // never written cost no memory.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(MaxStreamBytes) + chunk);
    while (true) {
        const std::size_t old = bytes.size();
        bytes.resize(old + chunk);
        const std::size_t n = std::fread(bytes.data() + old, 1, chunk, stream);
        bytes.resize(old + n);
        if (bytes.size() > MaxStreamBytes) {
            throw EStreamTooLarge();
        }
        if (n < chunk) {
            if (std::ferror(stream) != 0) {
                throw EReadError();
            }
            return bytes;
        }
    }
}

} // namespace dithora
