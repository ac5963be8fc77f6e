#pragma once
// Where dithora-convert's messages and its exports to "-" go: standard output and standard error
// through the C library's streams, or a string (the tests). Not the C++ standard streams: making them,
// and the locale they need, is done when a program that includes <iostream> starts, and costs a
// one-picture run about as much as converting the picture.

#include <cstdio>
#include <string>
#include <string_view>

namespace dithora::cli {

class OutputStream {
public:
    virtual ~OutputStream() = default;
    // Writes bytes; false when this or any earlier write failed.
    virtual bool Write(std::string_view bytes) = 0;
    // Hands what was written on; false when it or any earlier write failed.
    virtual bool Flush() = 0;
};

// Over a C library stream the caller keeps open (stdout, stderr).
class StdioOutput final : public OutputStream {
public:
    explicit StdioOutput(std::FILE* file) : file_(file) {}
    bool Write(std::string_view bytes) override {
        return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() && std::ferror(file_) == 0;
    }
    bool Flush() override { return std::fflush(file_) == 0 && std::ferror(file_) == 0; }

private:
    std::FILE* file_;
};

// Keeps what is written, in order.
class StringOutput : public OutputStream {
public:
    bool Write(std::string_view bytes) override {
        text_ += bytes;
        return true;
    }
    bool Flush() override { return true; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

} // namespace dithora::cli
