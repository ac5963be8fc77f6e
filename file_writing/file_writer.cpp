#include "file_writing/file_writer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <linux/magic.h>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <system_error>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>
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

// Symbolic links followed before giving up, as the kernel does (ELOOP).
constexpr int MaxLinksFollowed = 40;

FileWriteStatus Failure(FileWriteResult result, int error) {
    return {result, error != 0 ? error : EIO};
}

std::vector<std::string> SplitPath(std::string_view path) {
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

// A path whose last component can't be a file: empty, ending in a separator, "." or "..".
bool NamesAFolder(std::string_view path, const std::vector<std::string>& parts) {
    return parts.empty() || path.back() == '/' || parts.back() == "." || parts.back() == "..";
}

// Walks every component but the last from base (the root for an absolute path), following links
// in the folders on the way as the kernel would.
Descriptor OpenFolders(Descriptor base, std::string_view path, const std::vector<std::string>& parts) {
    Descriptor folder = !path.empty() && path.front() == '/'
                            ? Descriptor(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
                            : std::move(base);
    for (std::size_t i = 0; folder.Valid() && i + 1 < parts.size(); ++i) {
        folder.Reset(::openat(folder.Get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    return folder;
}

bool OnProcFileSystem(int folder) {
    struct statfs info {};
    return ::fstatfs(folder, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// The file a path finally names: its folder, its name there, and what is there now.
struct Target {
    Descriptor Folder;
    std::string Name;
    bool Exists = false;
    bool ThroughProc = false; // a /proc link (/dev/stdout): only the kernel can follow it
    struct stat Info {};
};

// Follows symbolic links in the last component until a file, nothing, or a /proc link is reached.
FileWriteStatus ResolveTarget(const std::string& path, Target& target) {
    std::vector<std::string> parts = SplitPath(path);
    if (NamesAFolder(path, parts)) {
        return Failure(FileWriteResult::CannotOpen, EISDIR);
    }
    // An absolute path starts from the root; only a relative one needs the working folder.
    target.Folder = OpenFolders(
        path.front() == '/' ? Descriptor() : Descriptor(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        path, parts);
    if (!target.Folder.Valid()) {
        return Failure(FileWriteResult::CannotOpen, errno);
    }
    target.Name = parts.back();
    for (int followed = 0;; ++followed) {
        if (::fstatat(target.Folder.Get(), target.Name.c_str(), &target.Info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                target.Exists = false;
                return {};
            }
            return Failure(FileWriteResult::CannotOpen, errno);
        }
        target.Exists = true;
        if (!S_ISLNK(target.Info.st_mode)) {
            return {};
        }
        if (OnProcFileSystem(target.Folder.Get())) {
            target.ThroughProc = true;
            if (::fstatat(target.Folder.Get(), target.Name.c_str(), &target.Info, 0) != 0) {
                return Failure(FileWriteResult::CannotOpen, errno);
            }
            return {};
        }
        if (followed == MaxLinksFollowed) {
            return Failure(FileWriteResult::CannotOpen, ELOOP);
        }
        std::string text(static_cast<std::size_t>(target.Info.st_size) + 1, '\0');
        const ssize_t length =
            ::readlinkat(target.Folder.Get(), target.Name.c_str(), text.data(), text.size());
        if (length <= 0) {
            return Failure(FileWriteResult::CannotOpen, length == 0 ? ENOENT : errno);
        }
        text.resize(static_cast<std::size_t>(length));
        parts = SplitPath(text);
        if (NamesAFolder(text, parts)) {
            return Failure(FileWriteResult::CannotOpen, EISDIR);
        }
        // A relative link is read from the folder that holds it.
        target.Folder = OpenFolders(
            Descriptor(::openat(target.Folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), text, parts);
        if (!target.Folder.Valid()) {
            return Failure(FileWriteResult::CannotOpen, errno);
        }
        target.Name = parts.back();
    }
}

// The random letters of temporary names: SplitMix64, seeded from the system's random bytes. Its
// state is one word; std::mt19937 works out 2.5 KB of state from its seed, and std::random_device
// asks the processor for RDRAND first (a trip to the host in a virtual machine): more work than the
// one name a replaced file needs.
class TNameRandom {
public:
    using result_type = std::uint64_t;
    TNameRandom() {
        if (::getrandom(&state_, sizeof state_, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof state_)) {
            state_ = (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
        }
    }
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return ~result_type{0}; }
    result_type operator()() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_ = 0;
};

// "<name>.<6 random letters>", the name cut so that the whole stays a valid file name.
std::string TemporaryName(const std::string& name, TNameRandom& random) {
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof letters) - 2);
    std::string temporary = name.substr(0, 200);
    temporary += '.';
    for (int i = 0; i < 6; ++i) {
        temporary += letters[pick(random)];
    }
    return temporary;
}

// 0 on success, otherwise the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return written < 0 ? errno : EIO;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// All the bytes of a file, read from its start: 0, or the errno of the read that failed.
int ReadFrom(int fd, std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
}

// Extended attributes a replacement carries over: the access ACL and the user's own. Others belong to
// the system (security labels, capabilities) and are the new file's own.
bool KeptAttribute(std::string_view name) {
    return name == "system.posix_acl_access" || name.starts_with("user.");
}

// Copies the kept extended attributes of from to to, as far as the file system has them and this
// process may set them; not being allowed to loses no data.
void CopyKeptAttributes(int from, int to) {
    std::string names;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::flistxattr(from, nullptr, 0);
        if (size <= 0) {
            return; // none, or none to be had here
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(from, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            return;
        }
        names.clear(); // the list grew meanwhile
    }
    std::string value;
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t end = std::min(names.find('\0', at), names.size());
        const std::string name = names.substr(at, end - at);
        at = end + 1;
        if (!KeptAttribute(name)) {
            continue;
        }
        const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0) {
            continue;
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            static_cast<void>(::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0));
        }
    }
}

// Errors of creating a file that say the folder won't take one, rather than that the disk failed.
bool FolderRefusesNewFiles(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// Errors of O_TMPFILE that say the file system lacks it.
bool UnnamedFilesUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Flushes waited for at once: a disk takes the flushes waiting for it together, so a few threads
// each waiting for one take little more time than one.
constexpr std::size_t MostFlushThreads = 4;

// fsync of every descriptor fileAt(k), k < count; each one's errno, or 0 where it succeeded.
std::vector<int> FlushAll(std::size_t count, const std::function<int(std::size_t)>& fileAt) {
    std::vector<int> errors(count, 0);
    std::atomic<std::size_t> next{0};
    const auto flush = [&] {
        for (std::size_t k = next++; k < count; k = next++) {
            errors[k] = ::fsync(fileAt(k)) == 0 ? 0 : errno;
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < std::min(count, MostFlushThreads); ++t) {
        try {
            helpers.emplace_back(flush);
        } catch (const std::system_error&) {
            break; // the threads started so far and this one do the rest
        }
    }
    flush();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    return errors;
}

} // namespace

struct PendingFile::State {
    ReplaceMode Mode = ReplaceMode::Atomic;
    Descriptor Folder;
    std::string Name;
    Descriptor File;            // the unnamed or temporary file (atomic), or the target (in place)
    bool Regular = true;        // in place: a regular file, which is truncated and flushed
    std::string TemporaryName;  // atomic: its name in Folder while it has one
    bool Unnamed = false;       // atomic: created with O_TMPFILE and not yet linked
    bool NamedAsTarget = false; // atomic: linked straight to a name that was free
    bool ReplacesExisting = false;
    bool Flushed = false;      // atomic: the bytes are on the disk
    bool FlushStarted = false; // atomic: their writing to the disk was started when they were written
    Descriptor Replaced;       // atomic: the file the target names now, open until the commit is done
    bool Published = false;    // atomic: the target's name is the new file's
    bool Exchanged = false;    // atomic, published: TemporaryName names the file the target named
    std::string KeptName;      // atomic, published: a second name of that file, where it can't be exchanged
    std::string Bytes;         // in place: written at the commit
    PendingFile::WrittenCheck Check; // in place, regular: run on what the file holds once written
    // Seeded when a temporary name is first needed: most files are created unnamed and never need one.
    std::optional<TNameRandom> Random;

    TNameRandom& NameGenerator() {
        if (!Random) {
            Random.emplace();
        }
        return *Random;
    }

    // Gives the file a name in its folder: the target's own where it was free, else a temporary one.
    FileWriteStatus GiveName() {
        if (!Unnamed) {
            return {};
        }
        const auto link = [&](const std::string& name) {
            if (::linkat(File.Get(), "", Folder.Get(), name.c_str(), AT_EMPTY_PATH) == 0) {
                return 0;
            }
            // Without CAP_DAC_READ_SEARCH the empty path is refused; the /proc name of the
            // descriptor links the same file.
            const std::string self = "/proc/self/fd/" + std::to_string(File.Get());
            return ::linkat(AT_FDCWD, self.c_str(), Folder.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0
                       ? 0
                       : errno;
        };
        if (!ReplacesExisting) {
            const int error = link(Name);
            if (error == 0) {
                Unnamed = false;
                NamedAsTarget = true;
                return {};
            }
            if (error != EEXIST) {
                return Failure(FileWriteResult::WriteFailed, error);
            }
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = ::dithora::TemporaryName(Name, NameGenerator());
            const int error = link(name);
            if (error == 0) {
                Unnamed = false;
                TemporaryName = name;
                return {};
            }
            if (error != EEXIST) {
                return Failure(FileWriteResult::WriteFailed, error);
            }
        }
        return Failure(FileWriteResult::WriteFailed, EEXIST);
    }

    // Takes back a name given by GiveName, leaving the target as it was.
    void Unname() {
        if (!TemporaryName.empty()) {
            ::unlinkat(Folder.Get(), TemporaryName.c_str(), 0);
            TemporaryName.clear();
        }
        if (NamedAsTarget) {
            ::unlinkat(Folder.Get(), Name.c_str(), 0);
            NamedAsTarget = false;
        }
    }

    // The target's name given to the new file. To be revocable, an existing target is exchanged with
    // the new file's temporary name in one step, so that the old file stays there, named, until the
    // whole group is committed (Settle) or rolled back (TakeBack). Where the file system can't
    // exchange two names, the old file gets a second name of its own before the new one is renamed
    // over it; where it can't have one either, the rename stands alone and can't be taken back. The
    // last step of a group, which nothing after it can undo, is a plain rename.
    FileWriteStatus Publish(bool revocable) {
        if (!TemporaryName.empty()) {
            const int exchanged = !revocable ? EINVAL
                                  : ::renameat2(Folder.Get(), TemporaryName.c_str(), Folder.Get(),
                                                Name.c_str(), RENAME_EXCHANGE) == 0
                                      ? 0
                                      : errno;
            if (exchanged == 0) {
                Exchanged = true;
                // An exchange, unlike a rename, would also swap in a folder put there since the
                // target was looked at; such a name is given back.
                struct stat old {};
                if (::fstatat(Folder.Get(), TemporaryName.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISDIR(old.st_mode)) {
                    TakeBack();
                    return Failure(FileWriteResult::WriteFailed, EISDIR);
                }
            } else if (exchanged == EINVAL || exchanged == ENOSYS || exchanged == ENOENT) {
                if (revocable && exchanged != ENOENT) {
                    KeepOldFile();
                }
                if (::renameat(Folder.Get(), TemporaryName.c_str(), Folder.Get(), Name.c_str()) != 0) {
                    const int error = errno;
                    DropKeptFile();
                    Unname();
                    return Failure(FileWriteResult::WriteFailed, error);
                }
                TemporaryName.clear();
                NamedAsTarget = exchanged == ENOENT; // the name was free after all
            } else {
                Unname();
                return Failure(FileWriteResult::WriteFailed, exchanged);
            }
        }
        Published = true;
        return {};
    }

    // A second name for the file the target names now, for TakeBack; none where it can't have one.
    void KeepOldFile() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string kept = ::dithora::TemporaryName(Name, NameGenerator());
            if (::linkat(Folder.Get(), Name.c_str(), Folder.Get(), kept.c_str(), 0) == 0) {
                KeptName = std::move(kept);
                return;
            }
            if (errno != EEXIST) {
                return;
            }
        }
    }

    void DropKeptFile() {
        if (!KeptName.empty()) {
            ::unlinkat(Folder.Get(), KeptName.c_str(), 0);
            KeptName.clear();
        }
    }

    // Gives the target's name back to the file it named before Publish (or takes it away from a file
    // that took a free name). A rename that could not be made revocable stays.
    void TakeBack() {
        if (Exchanged) {
            if (::renameat2(Folder.Get(), TemporaryName.c_str(), Folder.Get(), Name.c_str(),
                            RENAME_EXCHANGE) == 0) {
                Exchanged = false;
                Published = false;
                Unname();
            }
            return;
        }
        if (!KeptName.empty()) {
            if (::renameat(Folder.Get(), KeptName.c_str(), Folder.Get(), Name.c_str()) == 0) {
                KeptName.clear();
                Published = false;
            }
            return;
        }
        if (NamedAsTarget) {
            Unname();
            Published = false;
        }
    }

    // Once the whole group has its names: the old file's remaining name goes.
    void Settle() {
        if (Exchanged) {
            ::unlinkat(Folder.Get(), TemporaryName.c_str(), 0);
            TemporaryName.clear();
            Exchanged = false;
        }
        DropKeptFile();
        NamedAsTarget = false;
        File.Reset();
    }

    // The target refuses to be replaced (a sticky folder lets only the owners of the file and of the
    // folder rename over it) but may be written: it is then written in place, with the bytes read
    // back from the new file, which goes. Whether it could be.
    bool BecomeInPlace() {
        std::string bytes;
        if (!Replaced.Valid() || ReadFrom(File.Get(), bytes) != 0) {
            return false;
        }
        Unname();
        Mode = ReplaceMode::InPlace;
        File = std::move(Replaced);
        Bytes = std::move(bytes);
        return true;
    }

    // What the in-place file holds, read through a descriptor of its own (the file is open for writing
    // only), or nothing where it can't be read.
    std::optional<std::string> HeldNow() const {
        const std::string self = "/proc/self/fd/" + std::to_string(File.Get());
        Descriptor reader(::open(self.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        struct stat written {};
        if (!reader.Valid()) {
            // Without /proc the name leads to it, unless it was replaced meanwhile.
            reader.Reset(::openat(Folder.Get(), Name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
            if (!reader.Valid() || ::fstat(reader.Get(), &opened) != 0 ||
                ::fstat(File.Get(), &written) != 0 || opened.st_dev != written.st_dev ||
                opened.st_ino != written.st_ino) {
                return std::nullopt;
            }
        }
        std::string held;
        if (ReadFrom(reader.Get(), held) != 0) {
            return std::nullopt;
        }
        return held;
    }

    FileWriteStatus WriteInPlace() {
        if (Regular && ::ftruncate(File.Get(), 0) != 0) {
            return Failure(FileWriteResult::WriteFailed, errno);
        }
        if (const int error = WriteAll(File.Get(), Bytes); error != 0) {
            return Failure(FileWriteResult::WriteFailed, error);
        }
        // Devices and pipes have nothing to flush to a disk (EINVAL); a regular file must be on it.
        if (::fsync(File.Get()) != 0 && (Regular || errno != EINVAL)) {
            return Failure(FileWriteResult::WriteFailed, errno);
        }
        if (Check && !Check(HeldNow())) {
            return Failure(FileWriteResult::WriteFailed, EIO);
        }
        if (::close(File.Release()) != 0) {
            return Failure(FileWriteResult::WriteFailed, errno);
        }
        return {};
    }
};

PendingFile::PendingFile(std::unique_ptr<State> state) : state_(std::move(state)) {}

PendingFile::~PendingFile() {
    if (state_) {
        state_->Unname();
    }
}

ReplaceMode PendingFile::Mode() const {
    return state_->Mode;
}

bool PendingFile::ReadsBackWhenWritten() const {
    return state_->Mode == ReplaceMode::InPlace && state_->Regular;
}

void PendingFile::CheckWhenWritten(WrittenCheck check) {
    state_->Check = std::move(check);
}

FileWriteStatus PendingFile::ReadBack(std::string& bytes) const {
    if (state_->Mode == ReplaceMode::InPlace) {
        bytes = state_->Bytes;
        return {};
    }
    if (const int error = ReadFrom(state_->File.Get(), bytes); error != 0) {
        return Failure(FileWriteResult::WriteFailed, error);
    }
    return {};
}

FileWriteStatus PendingFile::Prepare(const std::string& path, std::string_view bytes,
                                     std::unique_ptr<PendingFile>& pending, TemporaryFiles temporaries,
                                     FlushTiming flush) {
    pending.reset();
    Target target;
    if (const FileWriteStatus resolved = ResolveTarget(path, target);
        resolved.Result != FileWriteResult::Written) {
        return resolved;
    }
    auto state = std::make_unique<State>();
    state->Name = target.Name;

    Descriptor existing; // the target opened for writing, where there is one
    bool inPlace = false;
    if (target.Exists) {
        const mode_t type = target.Info.st_mode & S_IFMT;
        if (type == S_IFDIR) {
            return Failure(FileWriteResult::CannotOpen, EISDIR);
        }
        if (type != S_IFREG && type != S_IFCHR && type != S_IFIFO) {
            return Failure(FileWriteResult::CannotOpen, EOPNOTSUPP); // a block device, a socket
        }
        if (type == S_IFREG && (target.Info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            return Failure(FileWriteResult::CannotOpen, EACCES); // marked read-only, even for root
        }
        // Opening changes nothing yet, but fails where this process may not write the file. A pipe
        // without a reader is refused (ENXIO) rather than waited for.
        existing.Reset(
            ::openat(target.Folder.Get(), target.Name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (!existing.Valid()) {
            return Failure(FileWriteResult::CannotOpen, errno);
        }
        const int flags = ::fcntl(existing.Get(), F_GETFL);
        if (flags < 0 || ::fcntl(existing.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
            return Failure(FileWriteResult::CannotOpen, errno);
        }
        state->Regular = type == S_IFREG;
        inPlace = type != S_IFREG || target.Info.st_nlink > 1 || target.ThroughProc;
        state->ReplacesExisting = true;
    }

    if (!inPlace) {
        // 0666 lets the process's umask decide a new file's permissions, as for any new file.
        if (temporaries == TemporaryFiles::UnnamedWhereSupported) {
            state->File.Reset(::openat(target.Folder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
            state->Unnamed = state->File.Valid();
        }
        if (!state->File.Valid() &&
            (temporaries == TemporaryFiles::Named || UnnamedFilesUnsupported(errno))) {
            for (int attempt = 0; attempt < 100 && !state->File.Valid(); ++attempt) {
                state->TemporaryName = TemporaryName(target.Name, state->NameGenerator());
                state->File.Reset(::openat(target.Folder.Get(), state->TemporaryName.c_str(),
                                           O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
                if (!state->File.Valid() && errno != EEXIST) {
                    break;
                }
            }
            if (!state->File.Valid()) {
                state->TemporaryName.clear();
            }
        }
        if (!state->File.Valid()) {
            const int error = errno;
            if (!(existing.Valid() && FolderRefusesNewFiles(error))) {
                return Failure(FileWriteResult::CannotOpen, error);
            }
            inPlace = true; // the file may be written, its folder takes no new file
        }
    }

    state->Folder = std::move(target.Folder);
    if (inPlace) {
        state->Mode = ReplaceMode::InPlace;
        state->File = std::move(existing);
        state->Bytes = std::string(bytes);
        pending.reset(new PendingFile(std::move(state)));
        return {};
    }

    if (target.Exists) {
        state->Replaced = std::move(existing);
        // The replacement keeps the owner, the group and the permission bits of the file it replaces,
        // as far as this process may set them; not being allowed to loses no data. The owner is set
        // first: changing it clears the set-user-ID and set-group-ID bits. What the new file already
        // has is left alone, sparing its inode a change to write.
        struct stat made {};
        const bool known = ::fstat(state->File.Get(), &made) == 0;
        if (!known || made.st_uid != target.Info.st_uid || made.st_gid != target.Info.st_gid) {
            if (::fchown(state->File.Get(), target.Info.st_uid, target.Info.st_gid) != 0) {
                static_cast<void>(::fchown(state->File.Get(), static_cast<uid_t>(-1), target.Info.st_gid));
            }
            made.st_mode = 0; // the owner's change may have cleared bits
        }
        if (!known || (made.st_mode & 07777) != (target.Info.st_mode & 07777)) {
            static_cast<void>(::fchmod(state->File.Get(), target.Info.st_mode & 07777));
        }
        // After the permission bits, which an access ACL's entries then agree with.
        CopyKeptAttributes(state->Replaced.Get(), state->File.Get());
    }
    int error = WriteAll(state->File.Get(), bytes);
    if (error == 0 && flush == FlushTiming::OnPrepare) {
        if (::fsync(state->File.Get()) != 0) {
            error = errno;
        }
        state->Flushed = error == 0;
    } else if (error == 0) {
        // Starts the bytes on their way to the disk without waiting, so that the flush at the commit
        // finds them written or nearly; a failure here only leaves that flush more to do.
        state->FlushStarted = ::sync_file_range(state->File.Get(), 0, 0, SYNC_FILE_RANGE_WRITE) == 0;
    }
    if (error != 0) {
        state->Unname(); // a named temporary file goes; an unnamed one goes with its descriptor
        return Failure(FileWriteResult::WriteFailed, error);
    }
    pending.reset(new PendingFile(std::move(state)));
    return {};
}

FileWriteStatus CommitTogether(std::span<PendingFile* const> files, std::size_t* failed) {
    CommitGroup group{files, {}, 0};
    CommitGroups({&group, 1}, nullptr);
    if (failed != nullptr && group.Status.Result != FileWriteResult::Written) {
        *failed = group.Failed;
    }
    return group.Status;
}

ReplacedFiles::ReplacedFiles(ReplacedFiles&& other) noexcept : descriptors_(std::move(other.descriptors_)) {
    other.descriptors_.clear();
}

ReplacedFiles& ReplacedFiles::operator=(ReplacedFiles&& other) noexcept {
    if (this != &other) {
        Close();
        descriptors_ = std::move(other.descriptors_);
        other.descriptors_.clear();
    }
    return *this;
}

ReplacedFiles::~ReplacedFiles() {
    Close();
}

void ReplacedFiles::Close() {
    for (const int fd : descriptors_) {
        ::close(fd);
    }
    descriptors_.clear();
}

void CommitGroups(std::span<CommitGroup> groups, ReplacedFiles* replaced) {
    const auto note = [](CommitGroup& group, std::size_t index, const FileWriteStatus& status) {
        if (status.Result != FileWriteResult::Written && group.Status.Result == FileWriteResult::Written) {
            group.Status = status;
            group.Failed = index;
        }
    };
    // Another writer of an in-place file (another run of this program) waits until its bytes are all
    // written, so that the file ends up holding the whole of one output. Files are locked in the
    // order of their inodes, so that two processes locking the same two files can't wait for each
    // other; a file reached twice is locked once.
    const auto lockInPlace = [](std::span<PendingFile* const> files) {
        std::vector<std::tuple<dev_t, ino_t, int>> regular;
        for (PendingFile* file : files) {
            const PendingFile::State& state = *file->state_;
            struct stat info {};
            if (state.Mode == ReplaceMode::InPlace && state.Regular &&
                ::fstat(state.File.Get(), &info) == 0) {
                regular.emplace_back(info.st_dev, info.st_ino, state.File.Get());
            }
        }
        std::sort(regular.begin(), regular.end());
        for (std::size_t k = 0; k < regular.size(); ++k) {
            if (k > 0 && std::get<0>(regular[k]) == std::get<0>(regular[k - 1]) &&
                std::get<1>(regular[k]) == std::get<1>(regular[k - 1])) {
                continue;
            }
            // A file system without locks (ENOLCK, EINVAL) is written unlocked, as before there were any.
            while (::flock(std::get<2>(regular[k]), LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    };
    const auto unflushed = [](const PendingFile* file) {
        return file->state_->Mode == ReplaceMode::Atomic && !file->state_->Flushed;
    };
    for (CommitGroup& group : groups) {
        group.Status = {};
        group.Failed = 0;
    }
    // Every flush is started before any is waited for: the disk then writes them in a few strides.
    for (const CommitGroup& group : groups) {
        for (PendingFile* file : group.Files) {
            if (unflushed(file) && !file->state_->FlushStarted) {
                static_cast<void>(::sync_file_range(file->state_->File.Get(), 0, 0, SYNC_FILE_RANGE_WRITE));
            }
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>> toFlush; // group, file
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t i = 0; i < groups[g].Files.size(); ++i) {
            if (unflushed(groups[g].Files[i])) {
                toFlush.emplace_back(g, i);
            }
        }
    }
    const std::vector<int> errors = FlushAll(toFlush.size(), [&](std::size_t k) {
        return groups[toFlush[k].first].Files[toFlush[k].second]->state_->File.Get();
    });
    for (std::size_t k = 0; k < toFlush.size(); ++k) {
        const auto [g, i] = toFlush[k];
        if (errors[k] != 0) {
            note(groups[g], i, Failure(FileWriteResult::WriteFailed, errors[k]));
        } else {
            groups[g].Files[i]->state_->Flushed = true;
        }
    }
    std::vector<const PendingFile::State*> renamed; // atomic files whose folders take new names
    for (CommitGroup& group : groups) {
        const std::span<PendingFile* const> files = group.Files;
        const auto atomic = [&](std::size_t i) { return files[i]->state_->Mode == ReplaceMode::Atomic; };
        for (std::size_t i = 0; i < files.size() && group.Status.Result == FileWriteResult::Written; ++i) {
            if (atomic(i)) {
                note(group, i, files[i]->state_->GiveName());
            }
        }
        // The renames follow one another with nothing slow between them, so a kill leaves at most one
        // temporary name, and only for the instant between two of them. Each keeps the file it
        // replaces under a name until the group is done, so that a later failure can give the names
        // back.
        std::vector<std::size_t> published;
        // Where no in-place file follows, the last rename is the group's last step: nothing after it
        // can fail, so it need not be revocable.
        bool inPlaceFollows = false;
        std::size_t lastAtomic = files.size();
        for (std::size_t i = 0; i < files.size(); ++i) {
            inPlaceFollows = inPlaceFollows || !atomic(i);
            lastAtomic = atomic(i) ? i : lastAtomic;
        }
        for (std::size_t i = 0; i < files.size() && group.Status.Result == FileWriteResult::Written; ++i) {
            if (!atomic(i)) {
                continue;
            }
            PendingFile::State& state = *files[i]->state_;
            const FileWriteStatus status = state.Publish(inPlaceFollows || i != lastAtomic);
            if (status.SystemError == EPERM && state.BecomeInPlace()) {
                inPlaceFollows = true;
                continue;
            }
            note(group, i, status);
            if (status.Result == FileWriteResult::Written) {
                published.push_back(i);
            }
        }
        // In-place targets last: they are the only ones that can't be given back.
        if (group.Status.Result == FileWriteResult::Written) {
            lockInPlace(files);
        }
        for (std::size_t i = 0; i < files.size() && group.Status.Result == FileWriteResult::Written; ++i) {
            if (!atomic(i)) {
                note(group, i, files[i]->state_->WriteInPlace());
            }
        }
        const bool failed = group.Status.Result != FileWriteResult::Written;
        for (auto i = published.rbegin(); failed && i != published.rend(); ++i) {
            files[*i]->state_->TakeBack();
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (atomic(i) && files[i]->state_->Published) {
                files[i]->state_->Settle(); // committed, or a name the system would not give back
            } else if (atomic(i)) {
                files[i]->state_->Unname();
            }
        }
    }
    // Then each folder once makes its new names durable. The files are in place whatever this
    // returns, so a failure here is not reported as a failed write.
    std::vector<std::pair<dev_t, ino_t>> synced;
    for (const PendingFile::State* state : renamed) {
        struct stat folder {};
        if (::fstat(state->Folder.Get(), &folder) != 0) {
            continue;
        }
        const std::pair<dev_t, ino_t> identity{folder.st_dev, folder.st_ino};
        if (std::find(synced.begin(), synced.end(), identity) == synced.end()) {
            static_cast<void>(::fsync(state->Folder.Get()));
            synced.push_back(identity);
        }
    }
    for (const CommitGroup& group : groups) {
        for (PendingFile* file : group.Files) {
            if (replaced != nullptr && file->state_->Replaced.Valid() && file->state_->Published) {
                replaced->descriptors_.push_back(file->state_->Replaced.Get());
                file->state_->Replaced.Release();
            }
            file->state_.reset();
        }
    }
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    Target target;
    if (ResolveTarget(path, target).Result != FileWriteResult::Written) {
        return std::nullopt;
    }
    FileIdentity identity;
    if (target.Exists) {
        struct stat info {};
        if (::fstatat(target.Folder.Get(), target.Name.c_str(), &info, 0) != 0) {
            return std::nullopt;
        }
        identity.Device = info.st_dev;
        identity.Inode = info.st_ino;
        identity.Stream = S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode);
        return identity;
    }
    struct stat folder {};
    if (::fstat(target.Folder.Get(), &folder) != 0) {
        return std::nullopt;
    }
    identity.Device = folder.st_dev;
    identity.Inode = folder.st_ino;
    identity.Name = target.Name;
    return identity;
}

FileWriteStatus WriteFileSafely(const std::string& path, std::string_view bytes) {
    std::unique_ptr<PendingFile> pending;
    if (const FileWriteStatus prepared = PendingFile::Prepare(path, bytes, pending);
        prepared.Result != FileWriteResult::Written) {
        return prepared;
    }
    PendingFile* const files[] = {pending.get()};
    return CommitTogether(files);
}

FileWriteResult ReplaceFileContents(const std::string& path, std::string_view bytes) {
    return WriteFileSafely(path, bytes).Result;
}

} // namespace dithora
