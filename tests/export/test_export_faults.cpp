// RunExport against a scripted host and a real file system: cancelled dialogs, unwritable targets, a
// full disk, replaced files, long paths and a failing clipboard.
#include "export_fixture.h"

#include "file_writing/file_writer.h"
#include "tests/support/full_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dithora {
namespace {

using test::Choices;
using test::FakeHost;
using test::Mixed;
using test::Picture;
using test::ReadFile;
using test::ScratchFolder;
using test::WriteFile;

// One text covers every reason a target can't be opened. A failure while writing has a different
// text, which names the file.
const UserMessage OpenFailed{"There was an error opening the file for writing operations", "Oops!"};

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and a
// host that has recorded nothing. Expected and Run must use the same dialect and bytes per line,
// since the tests compare what arrived with what BuildExport returns; they check delivery, not the
// content itself.
class ExportFaults : public ::testing::Test {
protected:
    Picture Input = Mixed(128, 64, 4, 7);
    ScratchFolder Folder;
    // Stands in for the user interface: it answers the save dialog with DialogAnswer and records
    // dialogs, messages and clipboard texts in order. With DialogAnswer left alone, the dialog
    // counts as cancelled.
    FakeHost Host;

    std::string Expected(int target, bool rle) const {
        return BuildExport(Input.View(rle), Choices(target, DialectZ80, 16)).Data;
    }
    ExportOutcome Run(int target, bool rle) {
        return RunExport(Input.View(rle), Choices(target, DialectZ80, 16), Host);
    }
};

TEST_F(ExportFaults, DialogSettingsPerTarget) {
    // The answer must be set before Run, because the dialog is asked and answered inside it.
    Host.DialogAnswer = (Folder.Path / "a.asm").string();
    EXPECT_EQ(Run(TargetTextFile, false), ExportOutcome::Exported);
    Host.DialogAnswer = (Folder.Path / "a.bin").string();
    EXPECT_EQ(Run(TargetBinaryFile, true), ExportOutcome::Exported);
    ASSERT_EQ(Host.Dialogs.size(), 2U);
    EXPECT_EQ(Host.Dialogs[0].Filter, "Asm Files (*.asm)|*.asm");
    EXPECT_EQ(Host.Dialogs[0].DefaultExt, ".asm");
    EXPECT_EQ(Host.Dialogs[1].Filter, "Binary Files (*.bin)|*.bin");
    EXPECT_EQ(Host.Dialogs[1].DefaultExt, ".bin");
    EXPECT_EQ(ReadFile(Folder.Path / "a.asm"), Expected(TargetTextFile, false));
    EXPECT_EQ(ReadFile(Folder.Path / "a.bin"), Expected(TargetBinaryFile, true));
    ASSERT_EQ(Host.Messages.size(), 2U);
    EXPECT_EQ(Host.Messages[0],
              (UserMessage{"The file has been successfully exported at " + (Folder.Path / "a.asm").string(),
                           "Completed.."}));
    // The exact list of names also shows that no temporary file stays behind.
    EXPECT_EQ(Folder.Names(), (std::vector<std::string>{"a.asm", "a.bin"}));
}

TEST_F(ExportFaults, CancelledDialogWritesNothingAndSaysNothing) {
    // The clipboard target isn't in this list because it opens no dialog that could be cancelled.
    for (const int target : {TargetTextFile, TargetBinaryFile}) {
        EXPECT_EQ(Run(target, true), ExportOutcome::NothingDone);
    }
    EXPECT_EQ(Host.Dialogs.size(), 2U);
    EXPECT_TRUE(Host.Messages.empty());
    EXPECT_TRUE(Folder.Names().empty());
}

TEST_F(ExportFaults, UnknownTargetDoesNothing) {
    // A usable path is ready, so an export that did ask for one would go on to write a file and
    // show a message.
    Host.DialogAnswer = (Folder.Path / "a.asm").string();
    EXPECT_EQ(Run(3, false), ExportOutcome::NothingDone);
    EXPECT_TRUE(Host.Dialogs.empty());
    EXPECT_TRUE(Host.Messages.empty());
    EXPECT_TRUE(Host.Clipboard.empty());
}

TEST_F(ExportFaults, UnwritableTargetGivesTheOpeningMessage) {
    std::filesystem::create_directory(Folder.Path / "folder.asm");
    const auto readOnly = Folder.Path / "readonly.asm";
    WriteFile(readOnly, "keep me");
    // Mode 0440. Root may open such a file for writing regardless of its mode, so the expected
    // refusal can't depend on the open call alone.
    std::filesystem::permissions(readOnly,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    WriteFile(Folder.Path / "plainfile", "x");

    const std::string targets[] = {
        (Folder.Path / "folder.asm").string(),          // a folder
        (Folder.Path / "missing" / "a.asm").string(),   // a missing folder
        (Folder.Path / "plainfile" / "a.asm").string(), // a file where a folder should be
        readOnly.string(),                              // read-only, even for root
        (Folder.Path / "").string(),                    // a path that ends in a separator
    };
    for (const std::string& target : targets) {
        Host.Messages.clear();
        Host.DialogAnswer = target;
        EXPECT_EQ(Run(TargetBinaryFile, false), ExportOutcome::Failed) << target;
        EXPECT_EQ(Host.Messages, std::vector<UserMessage>{OpenFailed}) << target;
    }
    // After all five attempts the folder holds just what the test put there: no temporary file,
    // and the missing folder wasn't created.
    EXPECT_EQ(Folder.Names(), (std::vector<std::string>{"folder.asm", "plainfile", "readonly.asm"}));
    EXPECT_TRUE(std::filesystem::is_empty(Folder.Path / "folder.asm"));
    EXPECT_EQ(ReadFile(readOnly), "keep me");
}

TEST_F(ExportFaults, ExistingFileIsReplacedWithItsPermissions) {
    const auto target = Folder.Path / "logo.bin";
    WriteFile(target, std::string(5000, 'o')); // longer than the export: nothing of it may remain
    ::chmod(target.c_str(), 0640);
    Host.DialogAnswer = target.string();
    EXPECT_EQ(Run(TargetBinaryFile, false), ExportOutcome::Exported);
    EXPECT_EQ(ReadFile(target), Expected(TargetBinaryFile, false));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode. 0640 is unlike the usual mode of a new file,
    // 0644, so a replacement that didn't take over the old permissions would show.
    EXPECT_EQ(info.st_mode & 07777, 0640U);
    EXPECT_EQ(Folder.Names(), std::vector<std::string>{"logo.bin"});
}

TEST_F(ExportFaults, FullDiskLeavesTheOldFileAndSaysSo) {
    // Every write past 100 bytes fails, as on a full disk. The limit is set in a child process so that
    // nothing else in this run feels it.
    const auto target = Folder.Path / "logo.asm";
    const std::string old = "old contents that must survive\r\n";
    WriteFile(target, old);
    for (const bool rle : {false, true}) {
        // The child works on a copy of the fixture, so its changes to Host never reach the parent.
        // The second round therefore starts with a clean host too.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const test::FullDisk fullDisk(100);
            Host.DialogAnswer = target.string();
            const ExportOutcome outcome = Run(TargetTextFile, rle);
            // A failed expectation in the child would not be counted in the parent, so the verdict
            // travels as the exit code. Leaving through _exit skips destructors and exit handlers,
            // so the child doesn't tear down the fixture that the parent still uses.
            const bool ok =
                outcome == ExportOutcome::Failed &&
                Host.Messages == std::vector<UserMessage>{
                                     {"There was an error writing the file " + target.string(), "Oops!"}};
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit code, so this has to hold before the code is
        // read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "wrong outcome or message in the child, rle " << rle;
        EXPECT_EQ(ReadFile(target), old);
        EXPECT_EQ(Folder.Names(), std::vector<std::string>{"logo.asm"}); // no temporary file left
    }
}

// Opens the folder at the end of names, creating each one, one component at a time (a whole path may
// be longer than the system's path limit).
int OpenFolders(const std::filesystem::path& start, const std::vector<std::string>& names) {
    int fd = ::open(start.c_str(), O_RDONLY | O_DIRECTORY);
    // The result of mkdirat is ignored because the folder may already exist; the open that follows
    // decides. After a failure the descriptor is -1, every later step fails as well, and the
    // caller gets -1.
    for (const std::string& name : names) {
        ::mkdirat(fd, name.c_str(), 0755);
        // Relative to an open folder the system sees only one short name, so the length of the
        // whole path doesn't matter. The caller must close the descriptor it finally gets.
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Reads relative to an open folder because the full path may be too long to open. A file that
// can't be opened reads as empty.
std::string ReadAt(int folder, const char* name) {
    std::string bytes;
    const int fd = ::openat(folder, name, O_RDONLY);
    char buffer[4096];
    // The loop ends at 0, the end of the file, and at -1, an error.
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return bytes;
}

TEST_F(ExportFaults, LongPathsWork) {
    // 350 characters in 6 folders, and over 5000 in 90: past the 259 of old and past PATH_MAX.
    for (const std::size_t depth : {6U, 90U}) {
        std::vector<std::string> names;
        std::string path = Folder.Path.string();
        for (std::size_t i = 0; i < depth; ++i) {
            // The letters repeat after 26 folders, so the number keeps the names distinct. Each is
            // 56 or 57 characters, well within the usual limit of 255 for one name; only the whole
            // path is long.
            names.push_back(std::string(55, static_cast<char>('a' + i % 26)) + std::to_string(i));
            path += "/" + names.back();
        }
        path += "/picture.bin";
        ASSERT_GT(path.size(), depth * 55);
        const int folder = OpenFolders(Folder.Path, names);
        ASSERT_GE(folder, 0);

        Host.Messages.clear();
        Host.DialogAnswer = path;
        EXPECT_EQ(Run(TargetBinaryFile, true), ExportOutcome::Exported) << path.size();
        EXPECT_EQ(ReadAt(folder, "picture.bin"), Expected(TargetBinaryFile, true));
        ASSERT_EQ(Host.Messages.size(), 1U);
        // The message must carry the path in full, not shortened.
        EXPECT_NE(Host.Messages[0].Text.find(path), std::string::npos);
        ::unlinkat(folder, "picture.bin", 0);
        ::close(folder);
    }
    // Remove the deep folders from the bottom up; the whole path is too long for remove_all.
    for (std::size_t depth = 90; depth > 0; --depth) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i + 1 < depth; ++i) {
            names.push_back(std::string(55, static_cast<char>('a' + i % 26)) + std::to_string(i));
        }
        const int parent = OpenFolders(Folder.Path, names);
        const std::string last =
            std::string(55, static_cast<char>('a' + (depth - 1) % 26)) + std::to_string(depth - 1);
        ::unlinkat(parent, last.c_str(), AT_REMOVEDIR);
        ::close(parent);
    }
    // A file left in any of the deep folders would have kept it and all its parents from being
    // removed, so this also checks for leftovers down there.
    EXPECT_TRUE(Folder.Names().empty());
}

TEST_F(ExportFaults, ClipboardExportAndItsFailure) {
    EXPECT_EQ(Run(TargetClipboard, true), ExportOutcome::Exported);
    ASSERT_EQ(Host.Clipboard.size(), 1U);
    EXPECT_EQ(Host.Clipboard[0], Expected(TargetClipboard, true));
    // The clipboard text has no closing comment, even for RLE.
    EXPECT_EQ(Host.Clipboard[0].find("Total compression"), std::string::npos);
    ASSERT_EQ(Host.Messages.size(), 1U);
    EXPECT_EQ(Host.Messages[0].Caption, "Completed..");
    EXPECT_TRUE(Host.Dialogs.empty());

    Host.Messages.clear();
    Host.ClipboardFails = true;
    // Unlike a file that can't be written, which gives a message and Failed, a clipboard error
    // leaves RunExport as an exception with no message shown, so the caller has to handle it.
    EXPECT_THROW(Run(TargetClipboard, false), std::runtime_error);
    EXPECT_TRUE(Host.Messages.empty());
}

} // namespace
} // namespace dithora
