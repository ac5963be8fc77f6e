#pragma once
// Where a decoder reads a picture's bytes from: a file it may seek in, or bytes already in memory. The
// decoders read only what they need, so a file's size costs nothing beyond the part decoded.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace dithora {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to `count` bytes from the current position and moves past them; fewer only where the
    // data ends. Throws EReadError when the system fails to read.
    virtual std::size_t Read(std::uint8_t* to, std::size_t count) = 0;
    // Moves to `offset` bytes from the start; an offset past the end reads as the end.
    virtual void Seek(std::uint64_t offset) = 0;
    // Total bytes the source holds.
    virtual std::uint64_t Size() const = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t Read(std::uint8_t* to, std::size_t count) override;
    void Seek(std::uint64_t offset) override;
    std::uint64_t Size() const override { return bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// A regular file, opened for reading. Throws EFOpenError when it can't be opened. Reads are served
// from a window of the file held in memory, so a decoder's small reads and its seeks between rows
// (backwards, for a bottom-up BMP) cost a system call only when they leave the window.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::string& fileName);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    std::size_t Read(std::uint8_t* to, std::size_t count) override;
    void Seek(std::uint64_t offset) override;
    std::uint64_t Size() const override { return size_; }

private:
    // Fills the window with the file's bytes from start; how many there were.
    std::size_t Fill(std::uint64_t start);

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::vector<std::uint8_t> window_; // the file's bytes [windowStart_, windowStart_ + windowLength_)
    std::uint64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
};

// Streams that can't seek (pipes, terminals, standard input) are read once into memory, at most this
// many bytes; a longer stream is refused with EStreamTooLarge before the decoders see any of it.
inline constexpr std::uint64_t MaxStreamBytes = std::uint64_t{256} << 20;
std::vector<std::uint8_t> ReadWholeStream(std::FILE* stream);

} // namespace dithora
