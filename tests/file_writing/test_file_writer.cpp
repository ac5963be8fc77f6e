// The file writer against a real file system: what a replaced target stays (a link, a hard-linked
// file, a device, its permissions and owner), when it is written in place, outputs committed
// together, and file identities.
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include "file_writing/file_writer.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Runs body in a child process that has given up root (as "nobody") when the test runs as root, so
// that permission checks bind it as they bind a user; the child's exit status says whether body held.
bool HoldsUnprivileged(const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
