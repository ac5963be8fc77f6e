#include "cli/file_output.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dithora::cli {

namespace {

// Closes and removes the temporary file unless the move over the target succeeded.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string pattern) : path_(pattern.begin(), pattern.end()) {
        path_.push_back('\0');
        fd_ = ::mkstemp(path_.data());
        created_ = fd_ >= 0;
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (created_ && !kept_) {
            ::unlink(path_.data());
        }
    }
    bool Opened() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    const char* Path() const { return path_.data(); }
    // Closes the descriptor; false if the close reports a write that failed late.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void Keep() { kept_ = true; }

private:
    std::vector<char> path_;
    int fd_ = -1;
    bool created_ = false;
    bool kept_ = false;
};

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::optional<std::string> ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target(path);
    const auto status = fs::status(target, error);
    if (fs::is_directory(status) || target.filename().empty()) {
        return OpenForWritingError;
    }
    const bool exists = fs::exists(status);
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        return OpenForWritingError;
    }
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();

    TemporaryFile temporary((folder / ("." + target.filename().string() + ".XXXXXX")).string());
    if (!temporary.Opened()) {
        return OpenForWritingError;
    }
    // mkstemp creates the file for its owner only; the result gets the mode a new file would get, or
    // keeps the mode of the file it replaces.
    mode_t mode = 0666;
    struct stat old {};
    if (exists && ::stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    const std::string writeError = WritingErrorPrefix + path;
    if (::fchmod(temporary.Descriptor(), mode) != 0 || !WriteAll(temporary.Descriptor(), bytes) ||
        ::fsync(temporary.Descriptor()) != 0 || !temporary.Close()) {
        return writeError;
    }
    if (::rename(temporary.Path(), path.c_str()) != 0) {
        return writeError;
    }
    temporary.Keep();
    return std::nullopt;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return content.str();
}

} // namespace dithora::cli
