#pragma once
// Replacing a file without ever leaving it half-written, and without changing what the file is.
//
// A target is replaced in one of two ways:
// - atomically: the bytes go to an unnamed file in the target's folder (O_TMPFILE; a named temporary
//   file "<name>.XXXXXX" where the file system lacks it), flushed to disk, which then takes the
//   target's name in one step. It gets the replaced file's permission bits, and its owner and group
//   where the process may set them. A symbolic link is followed: the file it names is replaced, the
//   link stays. A crash before the last step leaves the target as it was and, with O_TMPFILE, no file
//   behind.
// - in place: the existing file is opened, truncated, written and flushed, under an advisory lock
//   (flock) that another writer using it waits for. This is for the targets a new file can't stand in
//   for: character devices and pipes (/dev/null, /dev/stdout), a file with more than one hard link, a
//   writable file in a folder where no file may be created, and one the folder won't let this process
//   rename over (a sticky folder).
// The replacement also carries over the replaced file's access ACL and its user.* extended attributes.
//
// Paths of any length work: the folders are walked one component at a time, so no system call sees
// more than one name.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dithora {

enum class FileWriteResult {
    Written,
    // The target can't be written at all: it is a folder, its folder is missing or not a folder, it
    // is read-only (by its mode bits or for this process), or no file can be created beside it.
    // Nothing was written.
    CannotOpen,
    // A write, the flush or the final step failed. An atomic target is unchanged and no temporary
    // file remains; an in-place target may hold part of the bytes.
    WriteFailed,
};

struct FileWriteStatus {
    FileWriteResult Result = FileWriteResult::Written;
    int SystemError = 0; // the errno of the step that failed; 0 when written

    friend bool operator==(const FileWriteStatus&, const FileWriteStatus&) = default;
};

enum class ReplaceMode { Atomic, InPlace };

// Where an atomic target's bytes wait: in an unnamed file where the file system has them, else (or
// always, with Named) in a named temporary file beside the target.
enum class TemporaryFiles { UnnamedWhereSupported, Named };

// When an atomic target's bytes are flushed to the disk: before Prepare returns, or by the commit.
// Either way each file is flushed once, before it takes its name. Left to the commit, the flushes of
// many files are started together and then waited for, so the disk takes them in a few strides
// rather than one wait a file.
enum class FlushTiming { OnPrepare, OnCommit };

class PendingFile;

// Replaces every target, or as far as the system allows none: atomic targets not flushed yet are
// flushed, then every atomic target is named, then each takes its target's name while the file it
// replaces keeps a temporary name beside it, then the in-place targets are written (each locked
// against other writers while it is), and only then do the replaced files lose their names. A failure
// at any step gives every name back, leaving the atomic targets as they were; an in-place target
// written before the failure keeps its new bytes, one failing part-way may hold part of them. A target that
// may be written but not renamed over (a sticky folder's file of another user) is written in place instead.
// Returns the first failure, and its file's index in failed when given. The files are spent either way.
FileWriteStatus CommitTogether(std::span<PendingFile* const> files, std::size_t* failed = nullptr);

// A set of files replaced together or not at all, among others committed beside it.
struct CommitGroup {
    std::span<PendingFile* const> Files;
    FileWriteStatus Status; // set by CommitGroups: the group's first failure
    std::size_t Failed = 0; // and the index in Files of the file it came from
};

// The files that commits replaced, still open. The last close of a replaced file frees its blocks,
// which on some file systems takes longer than the whole replacement; holding them lets a caller
// close them on another thread. Closed when destroyed.
class ReplacedFiles {
public:
    ReplacedFiles() = default;
    ReplacedFiles(ReplacedFiles&& other) noexcept;
    ReplacedFiles& operator=(ReplacedFiles&& other) noexcept;
    ~ReplacedFiles();
    void Close();
    std::size_t Size() const { return descriptors_.size(); }

private:
    friend void CommitGroups(std::span<CommitGroup> groups, ReplacedFiles* replaced);
    std::vector<int> descriptors_;
};

// Commits each group as CommitTogether would, in order, each on its own: a failing group leaves the
// others to be committed. Every file not flushed yet is flushed once, all of them before any group is
// named, and each folder is synced once, after every group's renames: a group whose status is
// Written on return is on the disk, names and bytes. The files are spent either way; the files they
// replaced are left open in replaced where given, else closed.
void CommitGroups(std::span<CommitGroup> groups, ReplacedFiles* replaced = nullptr);

// One target made ready to receive its bytes. An atomic target already holds them in its unnamed file,
// flushed unless the flush is left to the commit; an in-place target is open and untouched. Nothing is
// visible until it is committed; a pending file destroyed uncommitted leaves the target as it was and no file
// behind.
class PendingFile {
public:
    struct State;

    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    // Opens (and for an atomic target writes and flushes) everything short of replacing the target.
    // On failure the status says why, pending stays empty and nothing was changed.
    static FileWriteStatus Prepare(const std::string& path, std::string_view bytes,
                                   std::unique_ptr<PendingFile>& pending,
                                   TemporaryFiles temporaries = TemporaryFiles::UnnamedWhereSupported,
                                   FlushTiming flush = FlushTiming::OnPrepare);

    ReplaceMode Mode() const;
    // What the target will hold: read back from the disk for an atomic target; the bytes given to
    // Prepare for an in-place target, which is not written before the commit.
    FileWriteStatus ReadBack(std::string& bytes) const;

    // A regular file written in place, whose bytes can only be read back once the commit has written
    // them (see CheckWhenWritten).
    bool ReadsBackWhenWritten() const;
    // Shown what the file holds (read back from it once written and flushed, while it is still
    // locked), or nothing where it can't be read back. Where check returns false the commit fails
    // there (WriteFailed, EIO) as a failed write would, the file holding what was written.
    using WrittenCheck = std::function<bool(std::optional<std::string_view> held)>;
    void CheckWhenWritten(WrittenCheck check);

private:
    explicit PendingFile(std::unique_ptr<State> state);
    friend void CommitGroups(std::span<CommitGroup> groups, ReplacedFiles* replaced);
    std::unique_ptr<State> state_;
};

// What a path names for writing, after following symbolic links: an existing file by its device and
// inode; a file not there yet by its folder's device and inode and the name it would get. Two paths
// with the same identity write the same file. Nothing when the folder can't be reached.
struct FileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::string Name;    // empty for an existing file
    bool Stream = false; // a character device or a pipe: written as a stream, nothing is replaced

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Prepare and commit of one target.
FileWriteStatus WriteFileSafely(const std::string& path, std::string_view bytes);
FileWriteResult ReplaceFileContents(const std::string& path, std::string_view bytes);

} // namespace dithora
