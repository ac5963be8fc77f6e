#include "export/file_writer.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dithora {

namespace {

// Owns one file descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : Fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : Fd(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    ~Descriptor() { Reset(); }

    int Get() const { return Fd; }
    bool Valid() const { return Fd >= 0; }
    int Release() {
        const int fd = Fd;
        Fd = -1;
        return fd;
    }
    void Reset(int fd = -1) {
        if (Fd >= 0) {
            ::close(Fd);
        }
        Fd = fd;
    }

private:
    int Fd;
};

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : path) {
        if (c == '/') {
            if (!part.empty()) {
                parts.push_back(part);
                part.clear();
            }
        } else {
            part += c;
        }
    }
    if (!part.empty()) {
        parts.push_back(part);
    }
    return parts;
}

// The folder that holds the target, opened by walking its components from the root or the current
// folder.
Descriptor OpenParentFolder(const std::string& path, const std::vector<std::string>& parts) {
    Descriptor folder(
        ::open(!path.empty() && path.front() == '/' ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t i = 0; folder.Valid() && i + 1 < parts.size(); ++i) {
        folder.Reset(::openat(folder.Get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    return folder;
}

// "<name>.<6 random letters>", the name cut so that the whole stays a valid file name.
std::string TemporaryName(const std::string& name, std::mt19937& random) {
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof letters) - 2);
    std::string temporary = name.substr(0, 200);
    temporary += '.';
    for (int i = 0; i < 6; ++i) {
        temporary += letters[pick(random)];
    }
    return temporary;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

FileWriteResult ReplaceFileContents(const std::string& path, std::string_view bytes) {
    const std::vector<std::string> parts = SplitPath(path);
    if (parts.empty() || path.back() == '/' || parts.back() == "." || parts.back() == "..") {
        return FileWriteResult::CannotOpen; // names a folder
    }
    const std::string& name = parts.back();
    const Descriptor folder = OpenParentFolder(path, parts);
    if (!folder.Valid()) {
        return FileWriteResult::CannotOpen;
    }

    struct stat existing {};
    const bool exists = ::fstatat(folder.Get(), name.c_str(), &existing, 0) == 0;
    if (exists) {
        if (!S_ISREG(existing.st_mode) || (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            return FileWriteResult::CannotOpen; // a folder, a device, or marked read-only
        }
        // Opening for append changes nothing, but fails where this process may not write the file.
        const Descriptor probe(::openat(folder.Get(), name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
        if (!probe.Valid()) {
            return FileWriteResult::CannotOpen;
        }
    }

    std::random_device seed;
    std::mt19937 random(seed());
    std::string temporaryName;
    Descriptor temporary;
    for (int attempt = 0; attempt < 100 && !temporary.Valid(); ++attempt) {
        temporaryName = TemporaryName(name, random);
        // 0666 lets the process's umask decide the new file's permissions, as for any new file.
        temporary.Reset(
            ::openat(folder.Get(), temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!temporary.Valid() && errno != EEXIST) {
            break;
        }
    }
    if (!temporary.Valid()) {
        return FileWriteResult::CannotOpen;
    }

    if (exists) {
        // The replacement keeps the permissions of the file it replaces; failing to copy them loses no data.
        static_cast<void>(::fchmod(temporary.Get(), existing.st_mode & 07777));
    }
    bool ok = WriteAll(temporary.Get(), bytes) && ::fsync(temporary.Get()) == 0;
    const int fd = temporary.Release();
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::renameat(folder.Get(), temporaryName.c_str(), folder.Get(), name.c_str()) == 0;
    if (!ok) {
        ::unlinkat(folder.Get(), temporaryName.c_str(), 0);
        return FileWriteResult::WriteFailed;
    }
    // Makes the move itself durable. The new file is in place whatever this returns, so a failure
    // here is not reported as a failed export.
    static_cast<void>(::fsync(folder.Get()));
    return FileWriteResult::Written;
}

} // namespace dithora
