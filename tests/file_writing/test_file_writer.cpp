// The file writer against a real file system: what a replaced target stays (a link, a hard-linked
// file, a device, its permissions and owner), when it is written in place, outputs committed
// together, and file identities.
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include "file_writing/file_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>

namespace dithora {
namespace {

using test::ReadFile;
using test::ScratchFolder;
using test::WriteFile;

struct stat StatOf(const std::filesystem::path& path, bool follow = true) {
    struct stat info {};
    EXPECT_EQ(follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info), 0) << path;
    return info;
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::unique_ptr<PendingFile> Prepared(const std::string& path, std::string_view bytes) {
    std::unique_ptr<PendingFile> pending;
    EXPECT_EQ(PendingFile::Prepare(path, bytes, pending), FileWriteStatus{}) << path;
    return pending;
}

// Runs body in a child process once setup has made it ready (setup false: exit status 2); the
// child's exit status: 0 where body held, 1 where it did not.
int ExitOfChild(const std::function<bool()>& setup, const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (!setup()) {
            ::_exit(2);
        }
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs body in a child process that has given up root (as "nobody") when the test runs as root, so
// that permission checks bind it as they bind a user; the child's exit status says whether body held.
bool HoldsUnprivileged(const std::function<bool()>& body) {
    return ExitOfChild([] { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); },
                       body) == 0;
}

TEST(FileWriter, ReplacesAndRefuses) {
    ScratchFolder folder;
    const auto target = folder.Path / "out.bin";
    EXPECT_EQ(ReplaceFileContents(target.string(), "first"), FileWriteResult::Written);
    EXPECT_EQ(ReplaceFileContents(target.string(), "2nd"), FileWriteResult::Written);
    EXPECT_EQ(ReadFile(target), "2nd");
    EXPECT_EQ(ReplaceFileContents(target.string(), ""), FileWriteResult::Written);
    EXPECT_EQ(ReadFile(target), "");
    EXPECT_EQ(ReplaceFileContents(folder.Path.string(), "x"), FileWriteResult::CannotOpen);
    EXPECT_EQ(ReplaceFileContents("", "x"), FileWriteResult::CannotOpen);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.bin"});
}

// A plain file is replaced by a new one (a new inode), so a reader holding the old one never sees
// half of the new bytes.
TEST(FileWriter, PlainFileIsReplacedAtomically) {
    ScratchFolder folder;
    const auto target = folder.Path / "out.bin";
    WriteFile(target, "old");
    const ino_t before = StatOf(target).st_ino;
    std::unique_ptr<PendingFile> pending = Prepared(target.string(), "new bytes");
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->Mode(), ReplaceMode::Atomic);
    std::string readBack;
    EXPECT_EQ(pending->ReadBack(readBack), FileWriteStatus{});
    EXPECT_EQ(readBack, "new bytes");
    EXPECT_EQ(ReadFile(target), "old"); // nothing visible before the commit
    PendingFile* const files[] = {pending.get()};
    EXPECT_EQ(CommitTogether(files), FileWriteStatus{});
    EXPECT_EQ(ReadFile(target), "new bytes");
    EXPECT_NE(StatOf(target).st_ino, before);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.bin"});
}

// While the bytes wait for the commit, an unnamed file leaves nothing in the folder that a kill could
// leave behind; the named temporary file of file systems without unnamed files is there until the
// commit or the discard takes it away. Either way the commit replaces the file with its permissions.
TEST(FileWriter, WaitingBytesAndTheirTemporaryFile) {
    for (const TemporaryFiles kind : {TemporaryFiles::UnnamedWhereSupported, TemporaryFiles::Named}) {
        const bool named = kind == TemporaryFiles::Named;
        ScratchFolder folder;
        const auto target = folder.Path / "out.asm";
        WriteFile(target, "old");
        ::chmod(target.c_str(), 0604);
        for (const bool commit : {false, true}) {
            std::unique_ptr<PendingFile> pending;
            ASSERT_EQ(PendingFile::Prepare(target.string(), "new", pending, kind), FileWriteStatus{});
            const std::vector<std::string> waiting = folder.Names();
            ASSERT_EQ(waiting.size(), named ? 2U : 1U) << named;
            if (named) {
                EXPECT_TRUE(waiting[1].starts_with("out.asm.")) << waiting[1];
                EXPECT_EQ(waiting[1].size(), std::string("out.asm.").size() + 6);
            }
            std::string readBack;
            EXPECT_EQ(pending->ReadBack(readBack), FileWriteStatus{});
            EXPECT_EQ(readBack, "new");
            if (commit) {
                PendingFile* const files[] = {pending.get()};
                EXPECT_EQ(CommitTogether(files), FileWriteStatus{});
            }
            pending.reset();
            EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.asm"}) << named << commit;
            EXPECT_EQ(ReadFile(target), commit ? "new" : "old") << named;
        }
        EXPECT_EQ(StatOf(target).st_mode & 07777, 0604U) << named;
        // A new file too.
        std::unique_ptr<PendingFile> pending;
        ASSERT_EQ(PendingFile::Prepare((folder.Path / "fresh.bin").string(), "x", pending, kind),
                  FileWriteStatus{});
        PendingFile* const files[] = {pending.get()};
        EXPECT_EQ(CommitTogether(files), FileWriteStatus{});
        EXPECT_EQ(ReadFile(folder.Path / "fresh.bin"), "x");
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"fresh.bin", "out.asm"})) << named;
    }
}

TEST(FileWriter, SymbolicLinksStayAndTheLinkedFileIsWritten) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.Path / "real");
    WriteFile(folder.Path / "real" / "data.asm", "old");
    ::chmod((folder.Path / "real" / "data.asm").c_str(), 0640);
    struct Case {
        std::string Link;
        std::string Names; // what the link says
        std::filesystem::path Written;
    };
    const Case cases[] = {
        {"relative.asm", "real/data.asm", folder.Path / "real" / "data.asm"},
        {"absolute.asm", (folder.Path / "real" / "data.asm").string(), folder.Path / "real" / "data.asm"},
        {"chain.asm", "relative.asm", folder.Path / "real" / "data.asm"},
        {"dangling.asm", "real/new.asm", folder.Path / "real" / "new.asm"}, // created where it points
    };
    for (const Case& c : cases) {
        const auto link = folder.Path / c.Link;
        ASSERT_EQ(::symlink(c.Names.c_str(), link.c_str()), 0);
        EXPECT_EQ(ReplaceFileContents(link.string(), "through " + c.Link), FileWriteResult::Written)
            << c.Link;
        EXPECT_TRUE(S_ISLNK(StatOf(link, false).st_mode)) << c.Link;
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), c.Names);
        EXPECT_EQ(ReadFile(c.Written), "through " + c.Link);
    }
    EXPECT_EQ(StatOf(folder.Path / "real" / "data.asm").st_mode & 07777, 0640U);
    EXPECT_EQ(NamesIn(folder.Path / "real"), (std::vector<std::string>{"data.asm", "new.asm"}));

    // A link to a folder, a link to a missing folder and a loop are refused, changing nothing.
    std::filesystem::create_directory(folder.Path / "sub");
    ASSERT_EQ(::symlink("sub", (folder.Path / "tofolder.asm").c_str()), 0);
    ASSERT_EQ(::symlink("missing/x.asm", (folder.Path / "tomissing.asm").c_str()), 0);
    ASSERT_EQ(::symlink("loop.asm", (folder.Path / "loop.asm").c_str()), 0);
    const std::pair<const char*, int> refused[] = {
        {"tofolder.asm", EISDIR}, {"tomissing.asm", ENOENT}, {"loop.asm", ELOOP}};
    for (const auto& [name, error] : refused) {
        EXPECT_EQ(WriteFileSafely((folder.Path / name).string(), "x"),
                  (FileWriteStatus{FileWriteResult::CannotOpen, error}))
            << name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path / "sub"));
}

TEST(FileWriter, KeepsPermissionBitsOwnerAndGroup) {
    ScratchFolder folder;
    const auto target = folder.Path / "kept.bin";
    WriteFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 02751), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(target.c_str(), 1234, 5678), 0);
        ASSERT_EQ(::chmod(target.c_str(), 02751), 0); // chown cleared the set-group-ID bit
    }
    EXPECT_EQ(ReplaceFileContents(target.string(), "new"), FileWriteResult::Written);
    const struct stat info = StatOf(target);
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(info.st_mode & 07777, 02751U);
    if (::geteuid() != 0) {
        GTEST_SKIP() << "owner and group of another user need root to keep; permission bits checked";
    }
    EXPECT_EQ(info.st_uid, 1234U);
    EXPECT_EQ(info.st_gid, 5678U);
}

TEST(FileWriter, HardLinkedFileIsWrittenInPlace) {
    ScratchFolder folder;
    const auto first = folder.Path / "first.bin";
    const auto second = folder.Path / "second.bin";
    WriteFile(first, std::string(5000, 'o')); // longer than the new bytes: nothing of it may remain
    ASSERT_EQ(::link(first.c_str(), second.c_str()), 0);
    const ino_t inode = StatOf(first).st_ino;
    std::unique_ptr<PendingFile> pending = Prepared(second.string(), "new");
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->Mode(), ReplaceMode::InPlace);
    EXPECT_EQ(ReadFile(first), std::string(5000, 'o')); // untouched before the commit
    PendingFile* const files[] = {pending.get()};
    EXPECT_EQ(CommitTogether(files), FileWriteStatus{});
    EXPECT_EQ(ReadFile(first), "new");
    EXPECT_EQ(StatOf(second).st_ino, inode);
    EXPECT_EQ(StatOf(second).st_nlink, 2U);
}

TEST(FileWriter, DevicesAreWrittenAsStreams) {
    EXPECT_EQ(WriteFileSafely("/dev/null", "x"), FileWriteStatus{});
    EXPECT_TRUE(S_ISCHR(StatOf("/dev/null").st_mode));
    // Every write to /dev/full fails as a full disk does.
    EXPECT_EQ(WriteFileSafely("/dev/full", "x"), (FileWriteStatus{FileWriteResult::WriteFailed, ENOSPC}));

    // /dev/stdout names this process's standard output through /proc; a pipe there gets the bytes.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::_exit(WriteFileSafely("/dev/stdout", "through the pipe").Result == FileWriteResult::Written ? 0
                                                                                                      : 1);
    }
    ::close(pipeEnds[1]);
    std::string received;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(received, "through the pipe");

    // A pipe nobody reads is refused rather than waited for.
    ScratchFolder folder;
    const auto fifo = folder.Path / "fifo.asm";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(WriteFileSafely(fifo.string(), "x"), (FileWriteStatus{FileWriteResult::CannotOpen, ENXIO}));
}

TEST(FileWriter, WritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    ScratchFolder folder;
    const auto locked = folder.Path / "locked";
    std::filesystem::create_directory(locked);
    const auto target = locked / "out.bin";
    WriteFile(target, "old contents");
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(folder.Path.c_str(), 0755), 0);
    const ino_t inode = StatOf(target).st_ino;
    EXPECT_TRUE(HoldsUnprivileged([&] {
        // The folder refuses the unnamed file and any temporary name alike.
        return WriteFileSafely(target.string(), "new") == FileWriteStatus{} &&
               WriteFileSafely((locked / "other.bin").string(), "x") ==
                   FileWriteStatus{FileWriteResult::CannotOpen, EACCES};
    }));
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(StatOf(target).st_ino, inode);
    EXPECT_EQ(NamesIn(locked), std::vector<std::string>{"out.bin"});
    ::chmod(locked.c_str(), 0755);
}

TEST(FileWriter, OutputsAreCommittedTogetherOrNotAtAll) {
    ScratchFolder folder;
    const auto exported = folder.Path / "a.asm";
    const auto preview = folder.Path / "a.png";
    WriteFile(preview, "old preview");
    // An in-place target that fails at the commit: nothing atomic is committed after it.
    {
        std::unique_ptr<PendingFile> first = Prepared(exported.string(), "export");
        std::unique_ptr<PendingFile> second = Prepared(preview.string(), "preview");
        std::unique_ptr<PendingFile> device = Prepared("/dev/full", "x");
        PendingFile* const files[] = {first.get(), second.get(), device.get()};
        std::size_t failed = 99;
        EXPECT_EQ(CommitTogether(files, &failed), (FileWriteStatus{FileWriteResult::WriteFailed, ENOSPC}));
        EXPECT_EQ(failed, 2U);
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"a.png"});
    EXPECT_EQ(ReadFile(preview), "old preview");
    // Pending files dropped uncommitted leave nothing behind.
    {
        std::unique_ptr<PendingFile> first = Prepared(exported.string(), "export");
        std::unique_ptr<PendingFile> second = Prepared(preview.string(), "preview");
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"a.png"});
    // Committed, both are there.
    std::unique_ptr<PendingFile> first = Prepared(exported.string(), "export");
    std::unique_ptr<PendingFile> second = Prepared(preview.string(), "preview");
    PendingFile* const files[] = {first.get(), second.get()};
    EXPECT_EQ(CommitTogether(files), FileWriteStatus{});
    EXPECT_EQ(ReadFile(exported), "export");
    EXPECT_EQ(ReadFile(preview), "preview");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.asm", "a.png"}));
}

// Groups committed at once stand or fall each on its own: a group failing at the commit leaves its
// targets as they were and the groups after it committed. Bytes whose flush waits for the commit can
// be read back before it, and nothing of them is visible until it.
TEST(FileWriter, GroupsCommittedAtOnceStandOrFallAlone) {
    ScratchFolder folder;
    for (const char* name : {"a.asm", "b.png", "c.asm", "d.asm"}) {
        WriteFile(folder.Path / name, "old");
    }
    std::vector<std::unique_ptr<PendingFile>> pending;
    const auto prepare = [&](const std::string& path, std::string_view bytes, FlushTiming flush) {
        pending.emplace_back();
        EXPECT_EQ(
            PendingFile::Prepare(path, bytes, pending.back(), TemporaryFiles::UnnamedWhereSupported, flush),
            FileWriteStatus{})
            << path;
        return pending.back().get();
    };
    const std::string at = folder.Path.string() + "/";
    PendingFile* const first[] = {prepare(at + "a.asm", "A", FlushTiming::OnCommit),
                                  prepare(at + "b.png", "B", FlushTiming::OnPrepare)};
    PendingFile* const failing[] = {prepare(at + "c.asm", "C", FlushTiming::OnCommit),
                                    prepare("/dev/full", "x", FlushTiming::OnCommit)};
    PendingFile* const last[] = {prepare(at + "d.asm", "D", FlushTiming::OnCommit),
                                 prepare(at + "e.asm", "E", FlushTiming::OnCommit)};
    std::string readBack;
    EXPECT_EQ(last[0]->ReadBack(readBack), FileWriteStatus{});
    EXPECT_EQ(readBack, "D");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.asm", "b.png", "c.asm", "d.asm"}));
    std::vector<CommitGroup> groups{{first, {}, 0}, {failing, {}, 0}, {last, {}, 0}};
    groups[0].Status = {FileWriteResult::CannotOpen, EPERM}; // set afresh by the commit
    ReplacedFiles replaced;
    CommitGroups(groups, &replaced);
    // The old a.asm, b.png and d.asm, still open; c.asm was not replaced, e.asm replaced nothing.
    EXPECT_EQ(replaced.Size(), 3U);
    replaced.Close();
    EXPECT_EQ(replaced.Size(), 0U);
    EXPECT_EQ(groups[0].Status, FileWriteStatus{});
    EXPECT_EQ(groups[1].Status, (FileWriteStatus{FileWriteResult::WriteFailed, ENOSPC}));
    EXPECT_EQ(groups[1].Failed, 1U);
    EXPECT_EQ(groups[2].Status, FileWriteStatus{});
    const std::pair<const char*, const char*> expected[] = {
        {"a.asm", "A"}, {"b.png", "B"}, {"c.asm", "old"}, {"d.asm", "D"}, {"e.asm", "E"}};
    for (const auto& [name, bytes] : expected) {
        EXPECT_EQ(ReadFile(folder.Path / name), bytes) << name;
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.asm", "b.png", "c.asm", "d.asm", "e.asm"}));
    // Dropped uncommitted, bytes waiting for their flush leave nothing either.
    prepare(at + "f.asm", "F", FlushTiming::OnCommit);
    pending.clear();
    EXPECT_EQ(folder.Names().size(), 5U);
}

// A rename refused at the last step (the target is a mount point: EBUSY) gives back the names already
// given, whichever of the group's files it meets: the group replaces all of its targets or none.
TEST(FileWriter, AGroupFailingAtItsLastRenameReplacesNothing) {
    ScratchFolder folder;
    const auto busy = folder.Path / "busy.png";
    const auto mounted = folder.Path / "mounted";
    const auto plain = folder.Path / "plain.asm";
    const auto fresh = folder.Path / "fresh.asm";
    const std::vector<std::string> names{"busy.png", "mounted", "plain.asm"};
    for (const bool busyFirst : {false, true}) {
        WriteFile(busy, "old preview");
        WriteFile(mounted, "mounted file");
        WriteFile(plain, "old export");
        // A mount namespace of its own lets the child bind a file over busy.png unseen by others.
        const int exit = ExitOfChild(
            [&] {
                return ::unshare(CLONE_NEWNS) == 0 &&
                       ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                       ::mount(mounted.c_str(), busy.c_str(), nullptr, MS_BIND, nullptr) == 0;
            },
            [&] {
                std::unique_ptr<PendingFile> a;
                std::unique_ptr<PendingFile> b;
                std::unique_ptr<PendingFile> c;
                if (PendingFile::Prepare(busy.string(), "preview", a) != FileWriteStatus{} ||
                    PendingFile::Prepare(plain.string(), "export", b) != FileWriteStatus{} ||
                    PendingFile::Prepare(fresh.string(), "new", c) != FileWriteStatus{}) {
                    return false;
                }
                std::vector<PendingFile*> files{b.get(), c.get()};
                files.insert(busyFirst ? files.begin() : files.end(), a.get());
                std::size_t failed = 99;
                return CommitTogether(files, &failed) ==
                           FileWriteStatus{FileWriteResult::WriteFailed, EBUSY} &&
                       failed == (busyFirst ? 0U : 2U) && ReadFile(plain) == "old export" &&
                       ReadFile(busy) == "mounted file" && !std::filesystem::exists(fresh);
            });
        if (exit == 2) {
            GTEST_SKIP() << "no mount namespace here to bind a file in (unshare or mount refused)";
        }
        EXPECT_EQ(exit, 0) << "busy first: " << busyFirst;
        EXPECT_EQ(ReadFile(plain), "old export");
        EXPECT_EQ(ReadFile(busy), "old preview");
        EXPECT_EQ(folder.Names(), names);
    }
}

// Two processes writing one hard-linked file at once: each waits for the other's whole output, so the
// file always ends up holding one of them, never the head of one and the tail of the other.
TEST(FileWriter, WritersOfOneInPlaceFileTakeTurns) {
    ScratchFolder folder;
    const auto target = folder.Path / "shared.bin";
    WriteFile(target, "old");
    ASSERT_EQ(::link(target.c_str(), (folder.Path / "other.bin").c_str()), 0);
    const std::string outputs[] = {std::string(3000, 'a'), std::string(1000, 'b')};
    for (int round = 0; round < 100; ++round) {
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        pid_t writers[2];
        for (int w = 0; w < 2; ++w) {
            writers[w] = ::fork();
            if (writers[w] == 0) {
                ::close(start[1]);
                char go = 0;
                static_cast<void>(::read(start[0], &go, 1)); // both start when the pipe closes
                ::_exit(WriteFileSafely(target.string(), outputs[w]) == FileWriteStatus{} ? 0 : 1);
            }
        }
        ::close(start[0]);
        ::close(start[1]);
        for (const pid_t writer : writers) {
            int status = 0;
            ASSERT_EQ(::waitpid(writer, &status, 0), writer);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << round;
        }
        const std::string held = ReadFile(target);
        ASSERT_TRUE(held == outputs[0] || held == outputs[1])
            << "round " << round << ": " << held.size() << " bytes, from '" << held.front() << "' to '"
            << held.back() << "'";
    }
}

// In a sticky folder only the owners of a file and of the folder may rename over it; another user who
// may write the file gets it written in place, its old contents there until the new bytes are ready.
TEST(FileWriter, AFileOthersMayNotRenameOverIsWrittenInPlace) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to own a file that an unprivileged child then writes";
    }
    ScratchFolder folder;
    ASSERT_EQ(::chmod(folder.Path.c_str(), 0755), 0);
    const auto sticky = folder.Path / "shared";
    std::filesystem::create_directory(sticky);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    const auto target = sticky / "out.bin";
    WriteFile(target, "old contents, longer than the new");
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const auto preview = sticky / "own.png";
    const ino_t inode = StatOf(target).st_ino;
    EXPECT_TRUE(HoldsUnprivileged([&] {
        std::unique_ptr<PendingFile> exported;
        std::unique_ptr<PendingFile> previewed;
        if (PendingFile::Prepare(target.string(), "new", exported) != FileWriteStatus{} ||
            PendingFile::Prepare(preview.string(), "picture", previewed) != FileWriteStatus{} ||
            ReadFile(target) != "old contents, longer than the new") {
            return false;
        }
        PendingFile* const files[] = {exported.get(), previewed.get()};
        return CommitTogether(files) == FileWriteStatus{};
    }));
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(ReadFile(preview), "picture");
    const struct stat info = StatOf(target);
    EXPECT_EQ(info.st_ino, inode);
    EXPECT_EQ(info.st_uid, 0U);
    EXPECT_EQ(NamesIn(sticky), (std::vector<std::string>{"out.bin", "own.png"}));
}

// A replaced file's access ACL and user attributes are the new file's too.
TEST(FileWriter, KeepsAccessAclAndUserAttributes) {
    ScratchFolder folder;
    const auto target = folder.Path / "kept.asm";
    WriteFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const std::string comment = "made for the title screen";
    if (::setxattr(target.c_str(), "user.comment", comment.data(), comment.size(), 0) != 0) {
        GTEST_SKIP() << "the scratch folder's file system keeps no user attributes (" << std::strerror(errno)
                     << ")";
    }
    // An access ACL in the kernel's form: version 2, then (tag, permissions, id) entries in tag
    // order; user 1234 may read beside the owner, the group and the mask.
    std::string acl;
    const auto put = [&acl](std::uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k) {
            acl += static_cast<char>((value >> (8 * k)) & 0xFF);
        }
    };
    put(2, 4);
    const std::uint32_t none = 0xFFFFFFFF;
    for (const auto& [tag, permissions, id] :
         {std::tuple{0x01U, 6U, none}, std::tuple{0x02U, 4U, 1234U}, std::tuple{0x04U, 4U, none},
          std::tuple{0x10U, 4U, none}, std::tuple{0x20U, 0U, none}}) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    ASSERT_EQ(::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
        << std::strerror(errno);
    const auto attribute = [&](const char* name) {
        std::string value(256, '\0');
        const ssize_t size = ::getxattr(target.c_str(), name, value.data(), value.size());
        value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
        return value;
    };
    const std::string aclBefore = attribute("system.posix_acl_access");
    const ino_t inode = StatOf(target).st_ino;
    EXPECT_EQ(ReplaceFileContents(target.string(), "new"), FileWriteResult::Written);
    EXPECT_NE(StatOf(target).st_ino, inode); // replaced, not written in place
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(attribute("user.comment"), comment);
    EXPECT_EQ(attribute("system.posix_acl_access"), aclBefore);
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0640U);
}

// An in-place file's bytes can be read back only once the commit has written them: the check is shown
// what the file then holds, read from it, and a check that fails fails the group, giving back the
// names of the files committed with it. A file this process may write but not read shows nothing.
TEST(FileWriter, AnInPlaceFileIsCheckedOnWhatItHolds) {
    ScratchFolder folder;
    ASSERT_EQ(::chmod(folder.Path.c_str(), 0755), 0);
    const auto target = folder.Path / "first.bin";
    const auto preview = folder.Path / "open" / "p.png";
    WriteFile(target, std::string(100, 'o'));
    ASSERT_EQ(::link(target.c_str(), (folder.Path / "second.bin").c_str()), 0);
    std::filesystem::create_directory(folder.Path / "open");
    ASSERT_EQ(::chmod((folder.Path / "open").c_str(), 0777), 0);
    WriteFile(preview, "old preview");
    ASSERT_EQ(::chmod(preview.c_str(), 0666), 0);
    // What the check was shown ("-" for nothing) and whether the commit went through.
    const auto commit = [&](const std::string& bytes, bool accept, std::string& shown) {
        std::unique_ptr<PendingFile> exported = Prepared(target.string(), bytes);
        std::unique_ptr<PendingFile> previewed = Prepared(preview.string(), "preview of " + bytes);
        if (!exported || !previewed || !exported->ReadsBackWhenWritten() ||
            previewed->ReadsBackWhenWritten()) {
            return false;
        }
        exported->CheckWhenWritten([&](std::optional<std::string_view> held) {
            shown = held ? std::string(*held) : "-";
            return accept;
        });
        PendingFile* const files[] = {previewed.get(), exported.get()};
        std::size_t failed = 99;
        const FileWriteStatus status = CommitTogether(files, &failed);
        return accept ? status == FileWriteStatus{}
                      : status == FileWriteStatus{FileWriteResult::WriteFailed, EIO} && failed == 1;
    };
    std::string shown;
    EXPECT_TRUE(commit("new", true, shown));
    EXPECT_EQ(shown, "new");
    EXPECT_EQ(ReadFile(preview), "preview of new");
    EXPECT_TRUE(commit("rejected", false, shown));
    EXPECT_EQ(shown, "rejected");
    EXPECT_EQ(ReadFile(target), "rejected"); // written, then found wanting
    EXPECT_EQ(ReadFile(preview), "preview of new");
    EXPECT_EQ(NamesIn(folder.Path / "open"), std::vector<std::string>{"p.png"});
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a file only root may read needs root to make; the readable ones checked";
    }
    ASSERT_EQ(::chmod(target.c_str(), 0222), 0);
    EXPECT_TRUE(HoldsUnprivileged([&] {
        std::string seen;
        return commit("unread", false, seen) && seen == "-";
    }));
    EXPECT_EQ(ReadFile(preview), "preview of new");
}

TEST(FileWriter, ReasonsForRefusals) {
    ScratchFolder folder;
    WriteFile(folder.Path / "plain", "x");
    WriteFile(folder.Path / "readonly.bin", "keep");
    ::chmod((folder.Path / "readonly.bin").c_str(), 0444);
    const std::pair<std::string, int> cases[] = {
        {(folder.Path / std::string(300, 'n')).string(), ENAMETOOLONG},
        {folder.Path.string(), EISDIR},
        {(folder.Path / "missing" / "x.bin").string(), ENOENT},
        {(folder.Path / "plain" / "x.bin").string(), ENOTDIR},
        {(folder.Path / "readonly.bin").string(), EACCES},
    };
    for (const auto& [path, error] : cases) {
        EXPECT_EQ(WriteFileSafely(path, "x"), (FileWriteStatus{FileWriteResult::CannotOpen, error})) << path;
    }
    EXPECT_EQ(ReadFile(folder.Path / "readonly.bin"), "keep");
}

TEST(FileIdentity, OneFileHoweverItIsReached) {
    ScratchFolder folder;
    const auto file = folder.Path / "pic.png";
    WriteFile(file, "picture");
    ASSERT_EQ(::symlink(".", (folder.Path / "same").c_str()), 0);
    ASSERT_EQ(::symlink("pic.png", (folder.Path / "link.png").c_str()), 0);
    ASSERT_EQ(::link(file.c_str(), (folder.Path / "hard.png").c_str()), 0);
    const auto identity = IdentityOf(file.string());
    ASSERT_TRUE(identity.has_value());
    EXPECT_FALSE(identity->Stream);
    for (const char* other : {"same/pic.png", "link.png", "hard.png", "same/same/link.png"}) {
        EXPECT_EQ(IdentityOf((folder.Path / other).string()), identity) << other;
    }
    // A file not there yet: its folder and name, through links as well.
    ASSERT_EQ(::symlink("new.asm", (folder.Path / "dangling.asm").c_str()), 0);
    const auto fresh = IdentityOf((folder.Path / "new.asm").string());
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(IdentityOf((folder.Path / "same" / "new.asm").string()), fresh);
    EXPECT_EQ(IdentityOf((folder.Path / "dangling.asm").string()), fresh);
    EXPECT_NE(IdentityOf((folder.Path / "other.asm").string()), fresh);
    EXPECT_NE(fresh, identity);
    EXPECT_FALSE(IdentityOf((folder.Path / "missing" / "x.asm").string()).has_value());
    const auto device = IdentityOf("/dev/null");
    ASSERT_TRUE(device.has_value());
    EXPECT_TRUE(device->Stream);
}

} // namespace
} // namespace dithora
