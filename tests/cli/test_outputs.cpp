// What dithora-convert does to the files it writes: never an input or another output, all of one
// input's outputs or none, targets that stay what they are, the system's reason in every failure,
// nothing left behind by a killed batch, and file names shown with control characters escaped.

#include "cli/driver.h"
#include "cli_test_support.h"

#include <csignal>
#include <map>
#include <random>
#include <sys/stat.h>

namespace dithora::test {
namespace {

using Outputs = FolderTest;

// Every entry under folder (links as links) with what it holds, to show that nothing changed.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    // The iterator doesn't follow links to folders unless asked to, so a link to the folder
    // itself, such as same -> ., is recorded once and not walked without end.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // Asked first, because is_regular_file() looks through a link: a link to a file would
        // otherwise be recorded with that file's bytes, and a link replaced by an equal copy would
        // go unnoticed.
        if (entry.is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            entries[name] = ReadFile(entry.path());
        } else {
            entries[name] = "<folder>";
        }
    }
    return entries;
}

// Each case reaches one file by two routes: plain name, symbolic link, hard link, or a path
// through a linked folder. All must be refused with status 2 before anything is written, so one
// snapshot taken at the start serves every case.
TEST_F(Outputs, AnOutputThatIsAnInputOrAnotherOutputIsAUsageError) {
    WritePngOf(Path("pic.png"), MixedPicture(16, 8));
    WriteBmp(Path("pic.bmp"), MixedPicture(16, 8));
    WriteBmp(Path("other.bmp"), MixedPicture(8, 8));
    WriteFile(Path("out.asm"), std::string("old export"));
    // 16 bytes are what a 16 x 8 picture in 2 levels holds (128 pixels, one bit each), so the
    // unpack case has nothing wrong with it but its output.
    WriteFile(Path("x.bin"), std::string(16, '\0'));
    fs::create_directory(Dir / "batch");
    ASSERT_EQ(::symlink(".", Path("same").c_str()), 0);
    ASSERT_EQ(::symlink("pic.png", Path("pic-link.png").c_str()), 0);
    // Resolving links in the path can't show that these two names are one file; only the identity
    // of the file itself can.
    ASSERT_EQ(::link(Path("pic.png").c_str(), Path("hard.png").c_str()), 0);
    ASSERT_EQ(::symlink("out.asm", Path("out-link.png").c_str()), 0);
    ASSERT_EQ(::symlink("x.bin", Path("back.png").c_str()), 0);
    // The target is relative to batch, so other.bmp's output would land in batch/pic.asm, which is
    // also where pic.bmp's goes. Neither file exists yet, so the clash has to be found from the
    // resolved path.
    ASSERT_EQ(::symlink("pic.asm", (Dir / "batch" / "other.asm").c_str()), 0); // dangling: a file to be
    const std::map<std::string, std::string> before = Snapshot(Dir);

    struct Case {
        std::vector<std::string> Args;
        std::string Reason;
    };
    // The reasons name the files as the arguments spell them, not as resolved: same/x.png stays
    // same/x.png. In that case x.png doesn't exist yet, so there is no file whose identity could
    // be compared.
    const Case cases[] = {
        {{"pic.png", "-o", "pic.asm", "--preview", "pic.png"}, "the preview would replace the input pic.png"},
        {{"-o", "same/pic.png", "pic.png"}, "the output would replace the input pic.png"},
        {{"-o", "pic.png", "pic-link.png"}, "the output would replace the input pic-link.png"},
        {{"-o", "hard.png", "pic.png"}, "the output would replace the input pic.png"},
        {{"-o", "x.png", "--preview", "same/x.png", "pic.bmp"},
         "the preview and the output would be the same file: same/x.png"},
        {{"-o", "out.asm", "--preview", "out-link.png", "pic.bmp"},
         "the preview and the output would be the same file: out-link.png"},
        {{"-o", "batch", "pic.bmp", "other.bmp"},
         "inputs pic.bmp and other.bmp would both be written to " + (Dir / "batch" / "other.asm").string()},
        {{"--unpack", "-l", "2", "--width", "16", "--height", "8", "-o", "back.png", "x.bin"},
         "the output would replace the input x.bin"},
    };
    for (const Case& c : cases) {
        const RunResult run = RunConvert(c.Args, {Dir, {}});
        EXPECT_EQ(run.Status, 2) << c.Reason << run.Err;
        EXPECT_EQ(run.Err, Usage(c.Reason));
        // Compared after every case, so that a file made or changed by one refusal isn't blamed on
        // a later one.
        EXPECT_EQ(Snapshot(Dir), before) << c.Reason;
    }
}

TEST_F(Outputs, OneInputsOutputsAreCommittedTogether) {
    WriteBmp(Path("in.bmp"), MixedPicture(40, 20));
    WriteFile(Path("kept.asm"), std::string("old export"));
    // The export could be written, but the preview's folder doesn't exist. The failure of the one
    // must hold back the other.
    const RunResult run = RunConvert({"-o", "kept.asm", "--preview", "missing/p.png", "in.bmp"}, {Dir, {}});
    EXPECT_EQ(run.Status, 1);
    // The whole error text is compared, so a message claiming that the export succeeded would fail
    // here too.
    EXPECT_EQ(
        run.Err,
        Line(Path("missing/p.png") +
             ": There was an error opening the file for writing operations (No such file or directory)"));
    EXPECT_EQ(ReadFile(Path("kept.asm")), "old export");
    // The same failure with no earlier export: here "none" means that the name must not appear at
    // all, not even on an empty file.
    const RunResult fresh = RunConvert({"-o", "new.asm", "--preview", "missing/p.png", "in.bmp"}, {Dir, {}});
    EXPECT_EQ(fresh.Status, 1);
    EXPECT_FALSE(fs::exists(Path("new.asm")));
    // With a good preview both are written.
    const RunResult both = RunConvert({"-q", "-o", "new.asm", "--preview", "p.png", "in.bmp"}, {Dir, {}});
    EXPECT_EQ(both.Status, 0) << both.Err;
    EXPECT_TRUE(fs::is_regular_file(Path("new.asm")));
    EXPECT_TRUE(ReadPng(Path("p.png")).has_value());
}

// --verify reads an export written in place back from the file once the commit has written it; one
// that can't be read back fails the run, and the preview committed with it is not replaced.
TEST_F(Outputs, VerifyReadsBackAnExportWrittenInPlace) {
    WriteBmp(Path("in.bmp"), MixedPicture(40, 20));
    ASSERT_EQ(RunConvert({"-q", "-o", "plain.asm", "in.bmp"}, {Dir, {}}).Status, 0);
    WriteFile(Path("hard.asm"), std::string("old"));
    // The second name is what calls for writing in place: renaming a new file over hard.asm would
    // part the two names and leave other.asm with the old bytes.
    ASSERT_EQ(::link(Path("hard.asm").c_str(), Path("other.asm").c_str()), 0);
    RunResult run = RunConvert({"-q", "--verify", "-o", "hard.asm", "in.bmp"}, {Dir, {}});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Read through the other name, to show both that the shared file was written and that it holds
    // what a plain export holds.
    EXPECT_EQ(ReadFile(Path("other.asm")), ReadFile(Path("plain.asm")));
    // Root is needed to run the converter as another user; root itself can read a file whatever
    // its mode. The checks above have already counted by the time the rest is skipped.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a file only root may read needs root to make; the readable one checked";
    }
    // Written by a user who may write the file but not read it.
    ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);
    // The mode belongs to the file and not to the name: write permission for everyone, read
    // permission for no one.
    ASSERT_EQ(::chmod(Path("hard.asm").c_str(), 0222), 0);
    fs::create_directory(Dir / "open");
    // The other user may create and rename files here, and may write the old preview as well. If
    // the preview stays as it was, that is due to the failed verification and not to a lack of
    // permission.
    ASSERT_EQ(::chmod((Dir / "open").c_str(), 0777), 0);
    WriteFile(Dir / "open" / "p.png", std::string("old preview"));
    ASSERT_EQ(::chmod((Dir / "open" / "p.png").c_str(), 0666), 0);
    RunSettings nobody{Dir, {}};
    nobody.User = 65534;
    run = RunConvert({"-q", "--verify", "-o", "hard.asm", "--preview", "open/p.png", "in.bmp"}, nobody);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, Line(Path("hard.asm") + ": verification failed: can't read it back"));
    EXPECT_EQ(ReadFile(Dir / "open" / "p.png"), "old preview");
}

TEST_F(Outputs, FailuresGiveTheProgramsTextAndTheSystemsReason) {
    WriteBmp(Path("in.bmp"), MixedPicture(40, 20));
    // With "-o into" the output's name is derived from the input, in.bmp giving into/in.asm, and
    // that name is already taken by a folder.
    fs::create_directories(Dir / "into" / "in.asm"); // the output the folder gives is a folder
    WriteFile(Path("readonly.asm"), std::string("keep"));
    ::chmod(Path("readonly.asm").c_str(), 0444);
    const std::string opening = "There was an error opening the file for writing operations";
    // 300 letters and the extension make a name of 304 bytes, over the 255 that Linux file systems
    // commonly allow for one name.
    const std::string longName = Path(std::string(300, 'n') + ".asm");
    // Outputs are given relative to the folder but reported with their full path. /dev/full can be
    // opened and fails only when written to, which is why its message has the other wording.
    const std::pair<std::string, std::string> cases[] = {
        {longName, longName + ": " + opening + " (File name too long)"},
        {"into", Path("into/in.asm") + ": " + opening + " (Is a directory)"},
        {"nofolder/x.asm", Path("nofolder/x.asm") + ": " + opening + " (No such file or directory)"},
        {"readonly.asm", Path("readonly.asm") + ": " + opening + " (Permission denied)"},
        {"/dev/full", "There was an error writing the file /dev/full (No space left on device)"},
    };
    for (const auto& [output, message] : cases) {
        const RunResult run = RunConvert({"-o", output, "in.bmp"}, {Dir, {}});
        EXPECT_EQ(run.Status, 1) << output;
        EXPECT_EQ(run.Err, Line(message));
    }
    EXPECT_EQ(ReadFile(Path("readonly.asm")), "keep");
}

TEST_F(Outputs, TargetsStayWhatTheyAre) {
    WriteBmp(Path("in.bmp"), MixedPicture(40, 20));
    ASSERT_EQ(RunConvert({"-q", "-o", "plain.asm", "in.bmp"}, {Dir, {}}).Status, 0);
    const std::string expected = ReadFile(Path("plain.asm"));

    fs::create_directory(Dir / "real");
    WriteFile(Dir / "real" / "data.asm", std::string("old"));
    ::chmod((Dir / "real" / "data.asm").c_str(), 0600);
    // A relative link, to be followed from the folder that holds it. The export must go through it
    // to data.asm and keep that file's 0600 mode.
    ASSERT_EQ(::symlink("real/data.asm", Path("link.asm").c_str()), 0);
    RunResult run = RunConvert({"-q", "-o", "link.asm", "in.bmp"}, {Dir, {}});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Renaming a finished file over the link's own name would leave a regular file here and the
    // old bytes in real/data.asm.
    EXPECT_TRUE(fs::is_symlink(Path("link.asm")));
    EXPECT_EQ(ReadFile(Dir / "real" / "data.asm"), expected);
    EXPECT_EQ(fs::status(Dir / "real" / "data.asm").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    ASSERT_EQ(::link(Path("plain.asm").c_str(), Path("hard.asm").c_str()), 0);
    // Another number of levels gives other bytes than plain.asm already holds. With the same
    // bytes, the comparisons below couldn't tell a write from no write.
    run = RunConvert({"-q", "-l", "2", "-o", "hard.asm", "in.bmp"}, {Dir, {}});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFile(Path("plain.asm")), ReadFile(Path("hard.asm")));
    EXPECT_NE(ReadFile(Path("plain.asm")), expected);

    run = RunConvert({"-o", "/dev/null", "in.bmp"}, {Dir, {}});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, Line("The file has been successfully exported at /dev/null"));
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    // A device has to be written to as it is; a file renamed over it would leave a regular file
    // under /dev/null.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// A batch killed at any moment leaves each output either as it was or complete, and no other file
// but, when the kill falls between naming a replacement and renaming it over its target, that one
// complete replacement under its temporary name.
TEST_F(Outputs, KilledBatchesLeaveNoTemporaryFiles) {
    // Asks the file system itself by opening a file with no name in the folder; it is gone once
    // closed. Without such files the promise tested here doesn't hold, so the test is skipped.
    const int probe = ::open(Dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) {
        GTEST_SKIP() << "the file system of " << Dir
                     << " has no unnamed files (O_TMPFILE); named ones are used";
    }
    ::close(probe);
    constexpr int InputCount = 12;
    std::vector<std::string> args{"-q", "-l", "8", "-o", "out"};
    std::map<std::string, std::string> expected;
    for (int i = 0; i < InputCount; ++i) {
        const std::string name = "in" + std::to_string(i);
        // The widths run from 240 down to 229, so the inputs aren't twelve copies of one picture.
        WriteBmp(Dir / (name + ".bmp"), MixedPicture(240 - i, 128));
        args.push_back(name + ".bmp");
    }
    fs::create_directory(Dir / "out");
    // An undisturbed run supplies the complete bytes that each killed batch is measured against.
    ASSERT_EQ(RunConvert(args, {Dir, {}}).Status, 0);
    for (const auto& entry : fs::directory_iterator(Dir / "out")) {
        expected[entry.path().filename().string()] = ReadFile(entry.path());
    }
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(InputCount));

    // A fixed seed repeats the same delays on every run, though what the batch is doing when the
    // kill arrives still depends on the machine.
    std::mt19937 random(20261216);
    for (int round = 0; round < 24; ++round) {
        // Even rounds write into an empty folder, odd ones replace old files.
        fs::remove_all(Dir / "out");
        fs::create_directory(Dir / "out");
        if (round % 2 == 1) {
            for (const auto& [name, bytes] : expected) {
                WriteFile(Dir / "out" / name, std::string("old"));
            }
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            // The arguments are relative to the test's folder. On failure _exit leaves at once,
            // without running the exit handlers and buffered output inherited from the test
            // process.
            if (::chdir(Dir.c_str()) != 0) {
                ::_exit(127);
            }
            // This must not return: the child would go on as a second copy of the test, in the
            // same folder.
            ExecConvert(args);
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(1000, 60000)(random));
        ::kill(child, SIGKILL);
        // Waiting makes sure the child is gone before the folder is read. The status isn't
        // checked, because a batch that finished before the kill is as good as one cut short.
        int status = 0;
        ::waitpid(child, &status, 0);
        int temporaryNames = 0;
        for (const auto& entry : fs::directory_iterator(Dir / "out")) {
            const std::string name = entry.path().filename().string();
            const std::string bytes = ReadFile(entry.path());
            // Replacing an existing file needs a name for the new one until the rename over the old
            // one: a kill in the instant between the two calls leaves that name on a complete file.
            const std::string target = name.size() > 7 ? name.substr(0, name.size() - 7) : "";
            // A temporary name is the target's name, a dot and six more characters: in3.asm.Ab12Cd
            // less its last 7 gives in3.asm. It is accepted only in rounds that replace files, and
            // only with the complete bytes.
            if (!expected.contains(name) && round % 2 == 1 && expected.contains(target) &&
                name[target.size()] == '.' && bytes == expected[target]) {
                ++temporaryNames;
                continue;
            }
            // This has to stop the test before expected[name] is used: operator[] would add an
            // empty entry for an unknown name, and later rounds would then accept that name.
            ASSERT_TRUE(expected.contains(name)) << "left behind in round " << round << ": " << name;
            EXPECT_TRUE(bytes == expected[name] || (round % 2 == 1 && bytes == "old"))
                << name << " round " << round;
        }
        // Two would mean that several replacements had been given names before the first was
        // renamed.
        EXPECT_LE(temporaryNames, 1) << "round " << round;
    }
}

TEST_F(Outputs, FileNamesAreShownWithControlCharactersEscaped) {
    WriteBmp(Path("in\x1b[1m.bmp"), MixedPicture(16, 8));
    struct Case {
        std::vector<std::string> Args;
        int Status;
        std::string Err;
    };
    // The order matters: the first case writes the 16 bytes that the two unpacking cases read.
    // Newline and tab are shown as \n and \t, the other control characters as \x and two hex
    // digits, carriage return (\x0d) and delete (\x7f) among them.
    const Case cases[] = {
        {{"-l", "2", "-o", "o\nut.bin", "in\x1b[1m.bmp"},
         0,
         Line("The file has been successfully exported at " + Path("o\\nut.bin"))},
        {{"-o", "x.asm", "m\tissing.bmp"}, 1, Line("m\\tissing.bmp: Cannot open file m\\tissing.bmp")},
        {{"-o", "no\rdir/x.asm", "in\x1b[1m.bmp"},
         1,
         Line(Path("no\\x0ddir/x.asm") +
              ": There was an error opening the file for writing operations (No such file or directory)")},
        {{"-o", "nofolder\n", "a.bmp", "b.bmp"},
         2,
         Usage("with several inputs, --output must be an existing folder: nofolder\\n")},
        {{"-o", "in\x1b[1m.bmp", "in\x1b[1m.bmp"},
         2,
         Usage("the output would replace the input in\\x1b[1m.bmp")},
        {{"--unpack", "-l", "2", "--width", "16", "--height", "8", "-o", "b\x7f.png", "o\nut.bin"},
         0,
         Line("The picture has been successfully unpacked at " + Path("b\\x7f.png"))},
        {{"--unpack", "-l", "2", "--width", "9", "--height", "8", "-o", "c.png", "o\nut.bin"},
         1,
         Line("o\\nut.bin: the file holds 16 bytes of layers, but a 9 x 8 picture in 2 levels has 9")},
    };
    for (const Case& c : cases) {
        const RunResult run = RunConvert(c.Args, {Dir, {}});
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        EXPECT_EQ(run.Err, c.Err);
    }

    // The progress line of a batch on a terminal, too.
    cli::Options options;
    for (const char* name : {"a\n", "b", "c", "d"}) {
        WriteBmp(Dir / (std::string(name) + ".bmp"), MixedPicture(16, 8));
        options.Inputs.push_back(Path(std::string(name) + ".bmp"));
    }
    cli::StringOutput out;
    cli::StringOutput err;
    // The last value says that the error stream is a terminal, which brings out the progress line.
    // That is why the converter is called in-process here, with its output collected in strings.
    cli::DriverStreams streams{out, err, true};
    ASSERT_EQ(cli::RunConverter(options, streams), cli::ExitSuccess);
    const std::string shown = err.Text();
    // The program's own carriage return and clear-to-end-of-line sequence must arrive raw, while
    // the newline in the file's name is escaped.
    EXPECT_NE(shown.find("\r[1/4] " + Path("a\\n.bmp") + "\033[K"), std::string::npos) << shown;
    // The four messages and the batch's summary.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 5) << shown;
}

} // namespace
} // namespace dithora::test
