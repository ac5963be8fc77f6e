// What a hostile input may cost: inputs whose size or content claims far more than the command asks
// for are refused after reading no more than the command can use.

#include "file_writing/escape.h"
#include "cli/options.h"
#include "cli_test_support.h"
#include "picture_files.h"
#include "tests/support/scratch_folder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dithora::test {
namespace {

using Bounds = FolderTest;

// A sparse file of size bytes: no disk space, but a reader that reads it all pays for every byte.
void WriteSparse(const std::string& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

TEST_F(Bounds, UnpackReadsNoMoreThanTheLayersCanTake) {
    // 8 x 1 in 2 levels is one byte of layers; an RLE stream of it is at most three bytes.
    std::string runs;
    for (int i = 0; i < 1 << 20; ++i) {
        runs += std::string("\x91\x00\xff", 3);
    }
    WriteFile(Path("runs.bin"), runs);
    WriteSparse(Path("sparse.bin"), off_t{3} << 30);
    struct Case {
        const char* Name;
        std::vector<std::string> Flags;
        std::string Input;
        std::string Held;
    };
    const Case cases[] = {
        // Decoding stops one byte past the layers, whatever the stream goes on to claim.
        {"a stream of long runs", {"-r"}, Path("runs.bin"), "more than 1"},
        {"a stream of runs, just past the layers", {"-r"}, Path("short-runs.bin"), "more than 1"},
        // A regular file's size is known before any byte is read.
        {"a sparse file", {}, Path("sparse.bin"), "3221225472"},
        {"a sparse file as RLE", {"-r"}, Path("sparse.bin"), "more than 1"},
        // A stream is read one byte past the largest file the layers allow.
        {"an endless device", {}, "/dev/zero", "more than 1"},
        {"an endless device as RLE", {"-r"}, "/dev/zero", "more than 1"},
    };
    WriteFile(Path("short-runs.bin"), std::string("\x91\x00\x02", 3));
    for (const Case& c : cases) {
        std::vector<std::string> args{"--unpack", "-l", "2", "--width", "8", "--height", "1", "-o", Path("out.png")};
        args.insert(args.end(), c.Flags.begin(), c.Flags.end());
        args.push_back(c.Input);
        const RunResult run = RunConvert(args);
        EXPECT_EQ(run.Status, 1) << c.Name;
        EXPECT_EQ(run.Err, Line(c.Input + ": the file holds " + c.Held +
                                " bytes of layers, but a 8 x 1 picture in 2 levels has 1"))
            << c.Name;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("out.png")));
}

TEST_F(Bounds, ArgumentFilesAreCappedAsUsageErrors) {
    std::string big;
    while (big.size() <= cli::MaxArgumentBytes / 2) {
        big.append("# ").append(1000, 'x').append("\n");
    }
    WriteFile(Path("half"), big + "-q\n");
    const std::string half = Path("half");
    const std::string both = Path("both");
    const std::string longLine = Path("long-line");
    WriteFile(Path("both"), "@" + half + "\n@" + half + "\n");
    WriteFile(Path("long-line"), std::string("-q\n").append(cli::MaxArgumentLineBytes + 1, 'x').append("\n"));
    WriteFile(Path("longest-line"),
              std::string("-o\n").append(Path("out.asm")).append("\n# ").append(cli::MaxArgumentLineBytes - 2, 'x'));
    WriteFile(Path("pic.bmp"), std::string());
    struct Case {
        std::string Argument;
        std::string Problem;
    };
    const Case cases[] = {
        {"@/dev/zero",
         "argument file '/dev/zero' takes the argument files past 1048576 bytes, the most they may hold together"},
        {"@" + longLine, "argument file '" + longLine + "' has a line longer than 16384 bytes"},
        {"@" + both, "argument file '" + half + "' takes the argument files past 1048576 bytes, the most they may hold together"},
    };
    for (const Case& c : cases) {
        const RunResult run = RunConvert({c.Argument, Path("pic.bmp")});
        EXPECT_EQ(run.Status, 2) << c.Argument;
        EXPECT_EQ(run.Err, Usage(c.Problem)) << c.Argument;
    }
    // One file at the limits is read whole: its longest line is a comment, its option is taken.
    const std::string longest = Path("longest-line");
    const RunResult run = RunConvert({"-q", "@" + half, "@" + longest, Path("missing.bmp")});
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(run.Err, Line(Path("missing.bmp") + ": Cannot open file " + Path("missing.bmp")));
}

TEST_F(Bounds, AStreamOverTheLimitIsRefusedWithinAboutTheLimitsMemory) {
    // 300 MiB of zeros on standard input: over the 256 MiB a stream may hold. The buffer is never
    // grown by doubling, so the process peaks near the limit, not at twice it.
    const std::string program = DITHORA_CONVERT_PATH;
    WriteFile(Path("run.sh"), "head -c 314572800 /dev/zero | '" + program + "' -q -o '" + Path("out.asm") +
                                  "' - 2> '" + Path("err") + "'\n");
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/bash", "bash", Path("run.sh").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadFile(Path("err")).find("-: "), std::string::npos) << ReadFile(Path("err"));
    // ru_maxrss of the shell's children: the largest of them, in KiB.
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's shadow adds an eighth of what is written, and its own bookkeeping.
    constexpr long limitKiB = 420 * 1024;
#else
    constexpr long limitKiB = 300 * 1024;
#endif
    EXPECT_LT(children.ru_maxrss, limitKiB) << "KiB";
}

// The peak resident memory of dithora-convert run with args, in KiB.
long PeakKiBOf(const std::vector<std::string>& args, int& status) {
    const std::string program = DITHORA_CONVERT_PATH;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    return usage.ru_maxrss;
}

TEST_F(Bounds, ABatchOfPicturesHeldWholeWhileTheyDecodeSharesOneBudget) {
    // Four 8000 x 8000 progressive JPEGs: each holds 192 MB of coefficients while it decodes, so
    // decoded side by side they would take 770 MB; the workers share 320 MiB and take them in turn.
    test::JpegSpec spec;
    spec.Width = 8000;
    spec.Height = 8000;
    spec.Progressive = true;
    spec.Quality = 30;
    test::WriteJpegFile(Path("p0.jpg"), spec, [](int x, int y, int c) {
        return static_cast<std::uint8_t>(c == 0 ? x / 32 : c == 1 ? y / 32 : 128);
    });
    std::vector<std::string> args{"-q", "--fit", "-o", Path("out"), Path("p0.jpg")};
    std::filesystem::create_directory(Path("out"));
    for (const char* copy : {"p1.jpg", "p2.jpg", "p3.jpg"}) {
        std::filesystem::copy_file(Path("p0.jpg"), Path(copy));
        args.push_back(Path(copy));
    }
    int status = 0;
    const long peakKiB = PeakKiBOf(args, status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const char* output : {"out/p0.asm", "out/p1.asm", "out/p2.asm", "out/p3.asm"}) {
        EXPECT_TRUE(std::filesystem::exists(Path(output))) << output;
    }
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps up to 256 MiB of freed memory aside (its quarantine), resident.
    constexpr long limitKiB = 640 * 1024;
#else
    constexpr long limitKiB = 320 * 1024;
#endif
    EXPECT_LT(peakKiB, limitKiB) << "KiB";
}

TEST_F(Bounds, ALargeBaselinePictureIsFittedInAFewMegabytes) {
    // 48 MP, read row by row at an eighth of its size: the memory is that of a small picture.
    test::JpegSpec spec;
    spec.Width = 8000;
    spec.Height = 6000;
    spec.Quality = 30;
    test::WriteJpegFile(Path("big.jpg"), spec, [](int x, int y, int c) {
        return static_cast<std::uint8_t>(c == 0 ? x / 32 : c == 1 ? y / 32 : 128);
    });
    WriteFile(Path("small.bmp"), "");
    WriteBmp(Path("small.bmp"), MixedPicture(64, 32));
    int status = 0;
    const long bigKiB = PeakKiBOf({"-q", "--fit", "--dither", "floyd-steinberg", "-o", Path("big.asm"), Path("big.jpg")}, status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const long smallKiB = PeakKiBOf({"-q", "--fit", "-o", Path("small.asm"), Path("small.bmp")}, status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(bigKiB, smallKiB + 4 * 1024) << "KiB, against " << smallKiB << " for a small picture";
}

TEST_F(Bounds, PathsAreTakenAsTheSystemTakesThem) {
    WriteBmp(Dir / "pic.bmp", MixedPicture(16, 8));
    WriteBmp(Dir / "logo.bmp", MixedPicture(16, 8));
    std::filesystem::create_directories(Dir / "art" / "inner");
    std::filesystem::create_directory_symlink(Dir / "art" / "inner", Dir / "link");
    // "link/.." is the folder above the link's target, as for every other program.
    RunResult run = RunConvert({"-q", "-o", Path("link/../x1.asm"), Path("pic.bmp")});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(std::filesystem::exists(Dir / "art" / "x1.asm"));
    EXPECT_FALSE(std::filesystem::exists(Dir / "x1.asm"));
    run = RunConvert({"-o", Path("link/../x2.asm"), Path("link/../../pic.bmp")});
    EXPECT_EQ(run.Err, "The file has been successfully exported at " + Path("art/x2.asm") + "\n");

    // A name the program chose replaces nothing: not the picture an export came from, nor an earlier
    // output. Given with --output (a file or a folder), a name replaces as asked.
    ASSERT_EQ(RunConvert({"-q", "-f", "bin", "-o", Path("logo.bin"), Path("logo.bmp")}).Status, 0);
    WriteFile(Path("logo.png"), "the artist's picture");
    WriteFile(Path("pic.asm"), "an earlier export");
    struct Case {
        std::vector<std::string> Args;
        std::string Problem;
    };
    const Case refused[] = {
        {{"--unpack", "-l", "2", "--width", "16", "--height", "8", Path("logo.bin")},
         "the default output " + Path("logo.png") + " of " + Path("logo.bin") +
             " exists: give --output to replace it or to choose another name"},
        {{Path("pic.bmp")},
         "the default output " + Path("pic.asm") + " of " + Path("pic.bmp") +
             " exists: give --output to replace it or to choose another name"},
        // A pipe or device names no output.
        {{"/dev/stdin"}, "input /dev/stdin is a pipe or device: give --output"},
        {{"/dev/zero", Path("pic.bmp")}, "input /dev/zero is a pipe or device: give --output"},
    };
    for (const Case& c : refused) {
        run = RunConvert(c.Args);
        EXPECT_EQ(run.Status, 2) << c.Problem;
        EXPECT_EQ(run.Err, Usage(c.Problem));
    }
    EXPECT_EQ(ReadFile(Path("logo.png")), "the artist's picture");
    EXPECT_EQ(ReadFile(Path("pic.asm")), "an earlier export");
    EXPECT_EQ(RunConvert({"-q", "-o", Path("pic.asm"), Path("pic.bmp")}).Status, 0);
    EXPECT_EQ(RunConvert({"-q", "-o", Dir.string(), Path("pic.bmp"), Path("logo.bmp")}).Status, 0);
    EXPECT_NE(ReadFile(Path("pic.asm")), "an earlier export");
}

TEST(Escaped, SpellsOutEveryControlCharacterTheTerminalWouldObey) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain name.png", "plain name.png"},
        {"o\x1b[2J.bin", "o\\x1b[2J.bin"},
        {"-\x1b]0;x\a", "-\\x1b]0;x\\x07"},
        {"tab\there\nline", "tab\\there\\nline"},
        {"del\x7f", "del\\x7f"},
        // The C1 controls in UTF-8 (U+009B is a control sequence introducer) and as lone bytes.
        {"c1\xc2\x9b" "2J", "c1\\u009b2J"},
        {"\xc2\x80\xc2\x9f", "\\u0080\\u009f"},
        {"lone\x9b" "2J", "lone\\x9b2J"},
        {"\x80\x9f", "\\x80\\x9f"},
        // Letters of any script stay as they are, continuation bytes 0x80 to 0x9F included.
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0"},
        // Bytes outside UTF-8 that no terminal obeys stay too.
        {"\xff\xe2\xa2", "\xff\xe2\xa2"},
        // A cut sequence leaves its continuation bytes lone.
        {"\xe2\x82", "\xe2\\x82"},
    };
    for (const auto& [given, shown] : cases) {
        EXPECT_EQ(Escaped(given), shown) << given;
    }
}

} // namespace
} // namespace dithora::test
