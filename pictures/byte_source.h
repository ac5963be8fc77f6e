#pragma once
// Where a decoder reads a picture's bytes from: a file it may seek in, or bytes already in memory. The
// decoders read only what they need, so a file's size costs nothing beyond the part decoded.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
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
    // The `count` bytes from `offset`, in place, where the source holds them in memory or can take
    // them there at once: a decoder that reads here and there then reads without a copy or a seek.
    // Empty where the source can't (a large file, read as it goes), or holds fewer; the position is
    // unchanged either way. Throws EReadError when the system fails to read.
    virtual std::span<const std::uint8_t> View(std::uint64_t offset, std::size_t count) {
        static_cast<void>(offset);
        static_cast<void>(count);
        return {};
    }
};

// The `count` bytes of `bytes` from `offset`, or none if it holds fewer.
inline std::span<const std::uint8_t> ViewOf(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                                            std::size_t count) {
    if (offset > bytes.size() || count > bytes.size() - offset) {
        return {};
    }
    return bytes.subspan(static_cast<std::size_t>(offset), count);
}

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t Read(std::uint8_t* to, std::size_t count) override;
    void Seek(std::uint64_t offset) override;
    std::uint64_t Size() const override { return bytes_.size(); }
    std::span<const std::uint8_t> View(std::uint64_t offset, std::size_t count) override {
        return ViewOf(bytes_, offset, count);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// A regular file, opened for reading. Throws EFOpenError when it can't be opened. Read and Seek go
// through stdio, so a decoder that reads front to back, or one block into its own buffer, costs no
// copy beyond that. The first View of a file of at most WholeFileBytes reads the file whole, in one
// go, and serves everything from memory after that: the seeks of a decoder that reads here and there
// (a bottom-up BMP is read from its last row back) would otherwise each cost system calls and a
// refilled buffer, more than reading the whole of a small file.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::string& fileName);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    std::size_t Read(std::uint8_t* to, std::size_t count) override;
    void Seek(std::uint64_t offset) override;
    std::uint64_t Size() const override { return size_; }
    std::span<const std::uint8_t> View(std::uint64_t offset, std::size_t count) override;

    static constexpr std::uint64_t WholeFileBytes = std::uint64_t{1} << 20;

private:
    std::FILE* file_ = nullptr; // closed (null) once the file is held whole
    std::uint64_t size_ = 0;
    std::unique_ptr<std::uint8_t[]> whole_; // size_ bytes; left uninitialised for the read to fill
    std::size_t position_ = 0;              // in whole_
};

// Streams that can't seek (pipes, terminals, standard input) are read once into memory, at most this
// many bytes; a longer stream is refused with EStreamTooLarge before the decoders see any of it.
inline constexpr std::uint64_t MaxStreamBytes = std::uint64_t{256} << 20;
std::vector<std::uint8_t> ReadWholeStream(std::FILE* stream);

} // namespace dithora
