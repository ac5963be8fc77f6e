// The built dithora-convert as a build script runs it: files in, files and exit statuses out.

#include "cli/picture_io.h"
#include "cli_test_support.h"

namespace dithora::test {
namespace {

using Convert = FolderTest;

// A 16 x 2 picture whose single layer in 2 levels is 0x00, 0xFF, 0x0F, 0xF0.
TBitmap SixteenByTwo() {
    // Dark pixels are 1 bits, and the leftmost pixel is the highest bit. In row 1 pixels 4 to 11
    // are dark, so its first byte is 00001111 (0x0F) and its second 11110000 (0xF0).
    return MakePicture(16, 2, [](int x, int y) {
        const bool dark = y == 0 ? x >= 8 : (x >= 4 && x < 12);
        return Gray(dark ? 0 : 255);
    });
}

TEST_F(Convert, WritesTheExportTheDesktopWouldForEachTargetAndDialect) {
    WriteBmp(Path("in.bmp"), SixteenByTwo());
    struct Case {
        std::vector<std::string> Args;
        std::string Output;
        std::string Expected;
    };
    // With no -f the output's extension picks the format, as a.asm and d.bin show, while -f bin
    // writes plain bytes even to e.dat. The clip text differs from the asm text in its extra blank
    // line and its upper-case hex digits.
    const Case cases[] = {
        {{"-l", "2"}, "a.asm", "\r\n\r\nLayer1:\r\n .db $00,$ff\r\n .db $0f,$f0"},
        {{"-l", "2", "-d", "68k"}, "b.asm", "\r\n\r\nLayer1:\r\n dc.b $00,$ff\r\n dc.b $0f,$f0"},
        {{"-l", "2", "-f", "clip"}, "c.asm", "\r\n\r\nLayer1:\r\n\r\n .db $00,$FF\r\n .db $0F,$F0"},
        {{"-l", "2"}, "d.bin", std::string("\x00\xff\x0f\xf0", 4)},
        {{"-l", "2", "-f", "bin"}, "e.dat", std::string("\x00\xff\x0f\xf0", 4)},
    };
    for (const auto& c : cases) {
        auto args = c.Args;
        args.insert(args.end(), {"-o", c.Output, "in.bmp"});
        // The program runs inside Dir, so the relative names in args resolve there, yet the
        // message below names the output by its full path.
        const RunResult run = RunConvert(args, {Dir, {}});
        EXPECT_EQ(run.Status, 0) << c.Output << run.Err;
        EXPECT_EQ(ReadFile(Path(c.Output)), c.Expected) << c.Output;
        EXPECT_EQ(run.Err, Line("The file has been successfully exported at " + Path(c.Output))) << c.Output;
        EXPECT_EQ(run.Out, "");
    }
}

// Eight pixels white, white, gray 128, gray 128, black, black, white, black at other level counts,
// shades and codes. At 3 and 5 levels on the evenly spaced shades a gray takes v x N / 256 (128 is
// level 1 of 3, level 2 of 5); --codes writes each level's code (1, 2, 3: white 01, gray 10,
// black 11); --gray 3-level writes 0, 2, 3 and shows 255, 128, 0. The layers, read back with the
// same options, show the shades the preview shows.
TEST_F(Convert, WritesTheCodesOfOtherLevelCountsAndReadsThemBack) {
    // Pixel 6 is white between two black ones, so a swapped or shifted bit in the last half of the
    // byte shows up in the expected layers.
    const int shades[] = {255, 255, 128, 128, 0, 0, 255, 0};
    WriteBmp(Path("in.bmp"), MakePicture(8, 1, [&](int x, int) { return Gray(shades[x]); }));
    struct Case {
        std::vector<std::string> Args;
        std::string Layers;
        std::vector<int> Shown; // the preview's gray of each pixel
    };
    // The first layer holds the low bit of each code. For "-l 3" it is 0x30 (00110000), set at the
    // gray pixels 2 and 3, and the second is 0x0D (00001101), set at the black pixels 4, 5 and 7:
    // white is code 0, gray 1, black 2. Five levels need a third layer, as black is then code 4.
    // The shown grays are multiples of a whole step: 127 for 3 levels (254, 127, 0) and 63 for 5
    // (252, 126, 0).
    const Case cases[] = {
        {{"-l", "3"}, std::string("\x30\x0d", 2), {254, 254, 127, 127, 0, 0, 254, 0}},
        {{"-l", "3", "--codes", "1,2,3"}, std::string("\xcf\x3d", 2), {254, 254, 127, 127, 0, 0, 254, 0}},
        {{"--gray", "3-level"}, std::string("\x0d\x3d", 2), {255, 255, 128, 128, 0, 0, 255, 0}},
        {{"-l", "5"}, std::string("\x00\x30\x0d", 3), {252, 252, 126, 126, 0, 0, 252, 0}},
        {{"--shades", "250,100,5", "--codes", "2,0,1"},
         std::string("\x0d\xc2", 2),
         {250, 250, 100, 100, 5, 5, 250, 5}},
    };
    for (const auto& c : cases) {
        auto args = c.Args;
        args.insert(args.end(),
                    {"--verify", "-q", "-f", "bin", "-o", "out.bin", "--preview", "p.png", "in.bmp"});
        const RunResult run = RunConvert(args, {Dir, {}});
        const std::string where = args[0] + " " + args[1];
        ASSERT_EQ(run.Status, 0) << where << run.Err;
        EXPECT_EQ(ReadFile(Path("out.bin")), c.Layers) << where;
        // The layers record neither codes nor shades, so unpacking must repeat the very options of
        // the export; a different set would give other grays or be refused, as at the end of this
        // test.
        auto unpack = c.Args;
        unpack.insert(unpack.end(),
                      {"--unpack", "--width", "8", "--height", "1", "-q", "-o", "u.png", "out.bin"});
        ASSERT_EQ(RunConvert(unpack, {Dir, {}}).Status, 0) << where;
        for (const std::string name : {"p.png", "u.png"}) {
            const auto picture = ReadPng(Path(name));
            // The check must stop the test, since the optional is dereferenced for each pixel
            // below.
            ASSERT_TRUE(picture) << where << " " << name;
            for (int x = 0; x < 8; ++x) {
                // A pixel takes three bytes in a scan line. Reading the first one is enough for a
                // gray picture, where all three are equal.
                EXPECT_EQ(picture->ScanLine(0)[3 * x], c.Shown[static_cast<std::size_t>(x)])
                    << where << " " << name << " pixel " << x;
            }
        }
    }
    // Layers holding a code that is no level's are refused, naming the code and the pixel.
    ASSERT_EQ(RunConvert({"--gray", "3-level", "-q", "-f", "bin", "-o", "g.bin", "in.bmp"}, {Dir, {}}).Status,
              0);
    // The export used the codes 0, 2 and 3, and is read here as 0, 1 and 2. The white pixels (0)
    // and the gray ones (2) still pass, so the first code without a level is the 3 of the black
    // pixel 4.
    const RunResult wrong = RunConvert(
        {"--unpack", "-l", "3", "--codes", "0,1,2", "--width", "8", "--height", "1", "-o", "w.png", "g.bin"},
        {Dir, {}});
    EXPECT_EQ(wrong.Status, 1);
    EXPECT_NE(wrong.Err.find("the layers hold the code 3 at pixel 4,0, which is no level's code"),
              std::string::npos)
        << wrong.Err;
}

// The expected data and message are not fixed text: they come from the same picture converted and
// exported inside the test process, then compared with what the built program writes.
TEST_F(Convert, AgreesByteForByteWithTheExportCommand) {
    // 100 x 50: not a multiple of 8 wide, so bytes cross row ends and a line holds 12 bytes.
    const TBitmap picture = MixedPicture(100, 50);
    WriteBmp(Path("in.bmp"), picture);
    struct Setting {
        int Levels, Brightness, Contrast, Dialect;
    };
    // Each setting changes levels, brightness, contrast and dialect together. A Dialect of 1
    // stands for 68k on the command line below and 0 for z80.
    for (const Setting s : {Setting{2, 0, 100, 0}, Setting{4, -40, 80, 1}, Setting{8, 30, 173, 0}}) {
        for (const bool rle : {false, true}) {
            // One conversion serves all three formats, because only the export choices differ
            // between them.
            auto converted = ConvertLikeTheProgram(picture, s.Levels, s.Brightness, s.Contrast, rle);
            for (const auto& [format, target] : std::vector<std::pair<std::string, TExportTarget>>{
                     {"asm", TargetTextFile}, {"clip", TargetClipboard}, {"bin", TargetBinaryFile}}) {
                // The output is named "out", with no extension, so the format can come only from
                // -f. Each run replaces the file of the run before, which is why it is read back
                // at once.
                std::vector<std::string> args{"-l",       std::to_string(s.Levels),
                                              "-b",       std::to_string(s.Brightness),
                                              "-c",       std::to_string(s.Contrast),
                                              "-d",       s.Dialect ? "68k" : "z80",
                                              "-f",       format,
                                              "--verify", "-o",
                                              "out",      "in.bmp"};
                if (rle) {
                    args.push_back("-r");
                }
                const RunResult run = RunConvert(args, {Dir, {}});
                ExportChoices choices;
                choices.ExportTarget = target;
                choices.AsmDialect = AsmDialectOf(s.Dialect);
                // 100 pixels are 12.5 bytes, rounded down to 12 per line. Rows are not padded, so
                // the text lines drift against the picture's rows.
                choices.BytesPerLine = 12;
                const ExportProduct expected = BuildExport(converted->State, choices);
                const std::string where =
                    format + " levels " + std::to_string(s.Levels) + (rle ? " rle" : "");
                // A failed run must end the test here, or the comparison below could read the
                // "out" of the previous run.
                ASSERT_EQ(run.Status, 0) << where << run.Err;
                EXPECT_EQ(ReadFile(Path("out")), expected.Data) << where;
                // The clipboard text written to a file is reported as the text file is.
                choices.ExportTarget = target == TargetClipboard ? TargetTextFile : target;
                // The text is built from the changed target but from the product made for the
                // original one, so only the wording follows the text file.
                EXPECT_EQ(run.Err,
                          Line(SuccessMessage(converted->State, choices, expected, Path("out")).Text))
                    << where;
            }
        }
    }
}

TEST_F(Convert, CutsLargePicturesAndReportsTheRleFigures) {
    const TBitmap large = MixedPicture(300, 200);
    WriteBmp(Path("large.bmp"), large);
    ASSERT_EQ(RunConvert({"-l", "8", "-q", "-o", Path("large.bin"), Path("large.bmp")}).Status, 0);
    TBitmap cut = large;
    // The program keeps at most 240 x 128 of a picture. Shrinking the copy the same way before
    // converting gives the expected export, which also shows that the cut comes first and the
    // surplus pixels have no influence.
    cut.SetSize(240, 128);
    auto converted = ConvertLikeTheProgram(cut, 8, 0, 100, false);
    ExportChoices choices;
    choices.ExportTarget = TargetBinaryFile;
    EXPECT_EQ(ReadFile(Path("large.bin")), BuildExport(converted->State, choices).Data);
    // 240 x 128 pixels are 3840 bytes a layer, and 8 levels have three layers: 3 x 3840 = 11520.
    EXPECT_EQ(ReadFile(Path("large.bin")).size(), 11520u);

    // 128 x 64 all white, 2 levels, RLE: four runs of 255 and one of 4.
    WriteBmp(Path("white.bmp"), MakePicture(128, 64, [](int, int) { return Gray(255); }));
    // 128 x 64 pixels are 1024 zero bytes in the single layer, and a run counts at most 255 of
    // them: 4 x 255 + 4 = 1024.
    const RunResult run = RunConvert({"-l", "2", "-r", "-o", Path("white.bin"), Path("white.bmp")});
    EXPECT_EQ(run.Status, 0);
    std::string expected;
    for (int i = 0; i < 4; ++i) {
        expected += std::string("\x91\x00\xff", 3);
    }
    expected += std::string("\x91\x00\x04", 3);
    EXPECT_EQ(ReadFile(Path("white.bin")), expected);
    // Five runs of three bytes make the offset 15. Saved are 1009 of 1024 bytes, or 98.5 %, which
    // the message cuts to 98 instead of rounding up.
    EXPECT_EQ(run.Err, Line("The 98% smaller compressed RLE file has been successfully exported at " +
                            Path("white.bin") + "\nByte offset at the end of Layer1 = 15"));
}

TEST_F(Convert, StandardOutputCarriesOnlyTheData) {
    WriteBmp(Path("in.bmp"), MixedPicture(64, 32));
    // The same export written to a file is the reference for what standard output must carry.
    ASSERT_EQ(RunConvert({"-q", "-r", "-o", Path("file.asm"), Path("in.bmp")}).Status, 0);
    // With --verify and without -q the program has something to report. All of it must go to
    // standard error, or the data would no longer equal the file.
    const RunResult run = RunConvert({"-r", "--verify", "-o", "-", Path("in.bmp")});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, ReadFile(Path("file.asm")));
    EXPECT_NE(run.Err.find("exported at <standard output>"), std::string::npos) << run.Err;
    const RunResult quiet = RunConvert({"-q", "-f", "bin", "-o", "-", Path("in.bmp")});
    EXPECT_EQ(quiet.Status, 0);
    EXPECT_EQ(quiet.Err, "");
    // Without -l the picture gets 4 levels, thus two layers of 64 x 32 / 8 = 256 bytes. A newline
    // or a message mixed into the data would change the size.
    EXPECT_EQ(quiet.Out.size(), 64u * 32 / 8 * 2);
}

// Standard output on a full disk: an export to "-", the help and the version fail with status 1, and
// the export says so.
TEST_F(Convert, AFullStandardOutputFails) {
    WriteBmp(Path("in.bmp"), MixedPicture(64, 32));
    RunSettings full;
    // /dev/full can be opened like any file, but every write to it fails for lack of space, so the
    // error appears only when data is written or flushed.
    full.StandardOutput = "/dev/full";
    const RunResult exported = RunConvert({"-f", "bin", "-o", "-", Path("in.bmp")}, full);
    EXPECT_EQ(exported.Status, 1);
    EXPECT_NE(exported.Err.find("There was an error writing the file <standard output>"), std::string::npos)
        << exported.Err;
    // The success message contains "exported", so it must not have been printed before the write
    // was known to have worked.
    EXPECT_EQ(exported.Err.find("exported"), std::string::npos) << exported.Err;
    for (const char* option : {"--help", "--version"}) {
        const RunResult printed = RunConvert({option}, full);
        // Help and version texts are short enough to sit in a buffer until the program ends, so
        // the status is right only if the final flush is checked too.
        EXPECT_EQ(printed.Status, 1) << option;
    }
}

TEST_F(Convert, SeveralInputsEachGetTheirOwnOutput) {
    // The third input lies one folder deeper than the others, to show below that the output folder
    // doesn't copy the inputs' folders.
    fs::create_directories(Dir / "pics" / "more");
    fs::create_directories(Dir / "out");
    WriteBmp(Dir / "pics" / "one.bmp", MixedPicture(40, 20));
    WritePngOf(Dir / "pics" / "two.png", MixedPicture(24, 8));
    WriteBmp(Dir / "pics" / "more" / "three.bmp", MixedPicture(8, 8));
    const std::vector<std::string> inputs{"pics/one.bmp", "pics/two.png", "pics/more/three.bmp"};

    auto args = inputs;
    // The inputs stay relative, so the program has to run inside Dir.
    args.insert(args.begin(), {"-q", "-o", "out"});
    RunResult run = RunConvert(args, {Dir, {}});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Just the file name is kept: pics/more/three.bmp becomes out/three.asm.
    for (const char* name : {"one.asm", "two.asm", "three.asm"}) {
        EXPECT_TRUE(fs::is_regular_file(Dir / "out" / name)) << name;
    }
    // This also pins the defaults: 4 levels, brightness 0, contrast 100, no RLE and Z80 syntax.
    // The 3 is the bytes per line of a picture 24 pixels wide.
    EXPECT_EQ(ReadFile(Dir / "out" / "two.asm"),
              BuildExport(ConvertLikeTheProgram(MixedPicture(24, 8), 4, 0, 100, false)->State,
                          ExportChoices{TargetTextFile, DialectZ80, 3})
                  .Data);

    // Without --output, beside each input; one failing input fails the run but not the others.
    args = inputs;
    args.insert(args.begin(), {"-f", "bin"});
    args.push_back("pics/missing.bmp");
    run = RunConvert(args, {Dir, {}});
    // Both halves matter to a build script: the status tells that something failed, while the good
    // inputs still have their outputs.
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(fs::is_regular_file(Dir / "pics" / "one.bin"));
    EXPECT_TRUE(fs::is_regular_file(Dir / "pics" / "more" / "three.bin"));
    EXPECT_NE(run.Err.find("Cannot open file pics/missing.bmp"), std::string::npos) << run.Err;
    // A run with several inputs reports each success, here with the full path, even when another
    // input fails.
    EXPECT_NE(run.Err.find("exported at " + (Dir / "pics" / "two.bin").string()), std::string::npos);

    // A single input with an existing folder as output goes into that folder.
    WriteBmp(Dir / "more-one.bmp", MixedPicture(8, 8));
    run = RunConvert({"-q", "-o", "out", "more-one.bmp"}, {Dir, {}});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(fs::is_regular_file(Dir / "out" / "more-one.asm"));

    // Usage errors that only the file system shows.
    struct Case {
        std::vector<std::string> Args;
        std::string Reason;
    };
    // This file exists to share its name with pics/one.bmp: in different folders they are distinct
    // inputs, but in one output folder both would become one.asm.
    fs::create_directories(Dir / "other");
    WriteBmp(Dir / "other" / "one.bmp", MixedPicture(8, 8));
    // The inputs in these cases exist and can be read, so each refusal comes from the combination
    // of names alone. The last case would otherwise overwrite its own source picture.
    const Case usage[] = {
        {{"-o", "nofolder", "pics/one.bmp", "pics/two.png"},
         "with several inputs, --output must be an existing folder: nofolder"},
        {{"-o", "out", "pics/one.bmp", "other/one.bmp"},
         "inputs pics/one.bmp and other/one.bmp would both be written to " +
             (Dir / "out" / "one.asm").string()},
        {{"-o", "pics/one.bmp", "pics/one.bmp"}, "the output would replace the input pics/one.bmp"},
    };
    for (const auto& c : usage) {
        run = RunConvert(c.Args, {Dir, {}});
        // Status 2 marks a command line that can't be carried out, in contrast to status 1 for an
        // input or output that failed on the way.
        EXPECT_EQ(run.Status, 2) << c.Reason;
        EXPECT_EQ(run.Err,
                  "dithora-convert: " + c.Reason + "\nTry 'dithora-convert --help' for more information.\n");
    }
}

TEST_F(Convert, BadInputsGiveTheLoadersTextAndExitOne) {
    WriteFile(Path("empty.bmp"), std::string());
    // The signature is right but the file ends after 10 bytes, inside the 14-byte BMP file header,
    // so reading fails before the content can be judged.
    WriteFile(Path("short.bmp"), std::string("BM\x10\x00\x00\x00\x00\x00\x00\x00", 10));
    // 200 bytes are enough for the headers, so this one is turned down for its content and not for
    // its length.
    WriteFile(Path("text.bmp"), std::string(200, 'x'));
    WritePngOf(Path("good.png"), MixedPicture(50, 50));
    const std::string png = ReadFile(Path("good.png"));
    // The closing chunk of a PNG is 12 bytes long, so dropping 40 also damages what stands before
    // it.
    WriteFile(Path("cut.png"), std::string_view(png).substr(0, png.size() - 40));
    const std::pair<std::string, std::string> cases[] = {
        {"missing.bmp", "missing.bmp: Cannot open file missing.bmp"},
        {"empty.bmp", "empty.bmp: Out of memory! Cannot load image!"},
        {"short.bmp", "short.bmp: Stream read error"},
        {"text.bmp", "text.bmp: Bitmap image is not valid"},
        {"cut.png", "cut.png: Bitmap image is not valid"},
    };
    for (const auto& [input, message] : cases) {
        const RunResult run = RunConvert({"-o", "out.asm", input}, {Dir, {}});
        EXPECT_EQ(run.Status, 1) << input;
        // The input's name is put before the loader's text exactly as given, relative here. The
        // missing file shows it twice because that loader text has the name in it as well.
        EXPECT_EQ(run.Err, Line(message));
        // All cases share one output name, so a file left by any of them would be noticed.
        EXPECT_FALSE(fs::exists(Path("out.asm"))) << input;
    }
}

TEST_F(Convert, FailedOutputsLeaveTheOldFileAndNoTemporaryFile) {
    // The picture has the largest size that is kept whole, which makes even the binary export in 8
    // levels 11520 bytes long, far above the limit of 1000 used below.
    WriteBmp(Path("in.bmp"), MixedPicture(240, 128));
    // Unopenable targets: a file in a missing folder, a file "inside" a file; the system's reason follows.
    const std::pair<std::string, std::string> unopenable[] = {
        {Path("missing/x.asm"), "No such file or directory"}, {Path("in.bmp") + "/x.asm", "Not a directory"}};
    for (const auto& [target, reason] : unopenable) {
        for (const char* format : {"asm", "clip", "bin"}) {
            // All three formats are tried, so that text and binary outputs are held to the same
            // message and status.
            const RunResult run = RunConvert({"-f", format, "-o", target, Path("in.bmp")});
            EXPECT_EQ(run.Status, 1) << target << format;
            EXPECT_EQ(run.Err,
                      Line(target + ": There was an error opening the file for writing operations (" +
                           reason + ")"))
                << format;
        }
    }
    // A full disk: the file may not grow beyond 1000 bytes, which every 240 x 128 export in 8 levels does.
    const std::string old = "old contents";
    for (const char* format : {"asm", "clip", "bin"}) {
        // The old file is written afresh for every format, so each pass starts from known
        // contents. It is written by the test itself, which the size limit of the child process
        // doesn't touch.
        WriteFile(Path("old.out"), old);
        // The second setting is the largest size in bytes a file may reach in the child. The
        // system then reports "File too large", the text for EFBIG.
        const RunResult run = RunConvert({"-l", "8", "-f", format, "-o", Path("old.out"), Path("in.bmp")},
                                         {std::nullopt, 1000});
        EXPECT_EQ(run.Status, 1) << format;
        EXPECT_EQ(run.Err,
                  Line("There was an error writing the file " + Path("old.out") + " (File too large)"))
            << format;
        // The old contents survive only if the new data is completed elsewhere before it takes the
        // file's place; truncating the target first would already have lost them.
        EXPECT_EQ(ReadFile(Path("old.out")), old) << format;
    }
    // The export of a white picture is small (16 runs, 48 bytes), its 24-bit BMP preview is not. The
    // export and its preview are committed together: a failed preview leaves no fresh export behind.
    WriteBmp(Path("white.bmp"), MakePicture(240, 128, [](int, int) { return Gray(255); }));
    WriteFile(Path("old.bmp"), old);
    const RunResult preview = RunConvert(
        {"-q", "-r", "-l", "2", "-o", Path("small.bin"), "--preview", Path("old.bmp"), Path("white.bmp")},
        {std::nullopt, 1000});
    EXPECT_EQ(preview.Status, 1);
    EXPECT_EQ(preview.Err,
              Line("There was an error writing the file " + Path("old.bmp") + " (File too large)"));
    EXPECT_EQ(ReadFile(Path("old.bmp")), old);
    // The export fitted under the limit and had no error of its own, so its absence shows that it
    // waits for the preview to succeed.
    EXPECT_FALSE(fs::exists(Path("small.bin")));

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(Dir)) {
        left.push_back(entry.path().filename().string());
    }
    // A directory iterator gives its entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(left.begin(), left.end());
    // Comparing the whole folder instead of looking for certain names catches a leftover temporary
    // file whatever it is called.
    EXPECT_EQ(left, (std::vector<std::string>{"in.bmp", "old.bmp", "old.out", "white.bmp"}));
}

TEST_F(Convert, UsageErrorsExitTwoAndWriteNothing) {
    WriteBmp(Path("in.bmp"), MixedPicture(8, 8));
    // The four command lines are a level count out of range, a number with trailing letters, no
    // arguments at all and an unknown option.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-l", "9", "in.bmp"}, {"-c", "12x", "in.bmp"}, {}, {"--bogus", "in.bmp"}}) {
        const RunResult run = RunConvert(args, {Dir, {}});
        EXPECT_EQ(run.Status, 2);
        EXPECT_TRUE(run.Err.starts_with("dithora-convert: ")) << run.Err;
        EXPECT_TRUE(run.Err.ends_with("\nTry 'dithora-convert --help' for more information.\n")) << run.Err;
        // Exactly two line ends mean one line for the problem and one for the hint, with no help
        // text poured out after them.
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 2);
    }
    // in.asm is the name the export would get by default from in.bmp.
    EXPECT_FALSE(fs::exists(Path("in.asm")));
    const RunResult help = RunConvert({"--help"});
    EXPECT_EQ(help.Status, 0);
    // Help that was asked for is a success and goes to standard output, unlike the hint of a usage
    // error, which goes to standard error.
    EXPECT_NE(help.Out.find("--verify"), std::string::npos);
    EXPECT_NE(help.Out.find("--dither none|ordered|floyd-steinberg|atkinson|dbs"), std::string::npos);
    const RunResult version = RunConvert({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_TRUE(version.Out.starts_with("dithora-convert ")) << version.Out;
}

TEST_F(Convert, PreviewIsTheDestinationImage) {
    const TBitmap picture = MixedPicture(61, 33);
    WriteBmp(Path("in.bmp"), picture);
    // These values must stay the same as -l 8 -b 20 -c 120 in both runs below, because the
    // converted picture is the reference for both.
    const auto converted = ConvertLikeTheProgram(picture, 8, 20, 120, false);
    const RunResult run = RunConvert({"-q", "-l", "8", "-b", "20", "-c", "120", "-o", Path("x.asm"),
                                      "--preview", Path("p.bmp"), Path("in.bmp")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The BMP is compared byte for byte, headers included, with the same encoder applied to the
    // reference picture.
    EXPECT_EQ(ReadFile(Path("p.bmp")),
              std::string(reinterpret_cast<const char*>(EncodeBmp(converted->Destination).data()),
                          EncodeBmp(converted->Destination).size()));
    ASSERT_EQ(RunConvert({"-q", "-l", "8", "-b", "20", "-c", "120", "-o", Path("x.asm"), "--preview",
                          Path("p.png"), Path("in.bmp")})
                  .Status,
              0);
    const auto png = ReadPng(Path("p.png"));
    ASSERT_TRUE(png.has_value());
    // The PNG is decoded and compared as a picture, so the test doesn't depend on how the pixels
    // were compressed.
    EXPECT_TRUE(*png == converted->Destination);
}

// --dither none is the conversion without the option, byte for byte; every other mode gives what the
// conversion with that mode gives, in the export and in the preview.
TEST_F(Convert, DitherModesReachTheExportAndThePreview) {
    const TBitmap picture = MixedPicture(61, 33);
    WriteBmp(Path("in.bmp"), picture);
    // This run has no --dither option at all; it is the reference for the explicit "none" that
    // follows.
    ASSERT_EQ(
        RunConvert({"-q", "-l", "4", "-o", Path("plain.bin"), "--preview", Path("plain.bmp"), Path("in.bmp")})
            .Status,
        0);
    ASSERT_EQ(RunConvert({"-q", "-l", "4", "--dither", "none", "-o", Path("none.bin"), "--preview",
                          Path("none.bmp"), Path("in.bmp")})
                  .Status,
              0);
    EXPECT_EQ(ReadFile(Path("none.bin")), ReadFile(Path("plain.bin")));
    EXPECT_EQ(ReadFile(Path("none.bmp")), ReadFile(Path("plain.bmp")));
    for (const auto mode : AllDitherModes) {
        // The mode's name serves both as the option's value and as the base of the file names, so
        // each mode keeps its own outputs for the comparisons after the loop.
        const std::string name(DitherModeName(mode));
        // The steps are spelled out because the helper used by the other tests takes no dither
        // mode. Level count and mode are set before anything is converted, and the picture is
        // admitted and the result bitmaps sized before ConvertImage fills them.
        auto converted = std::make_unique<Converted>();
        converted->State.ColorCount = 8;
        converted->State.DitherMode = mode;
        // Each mode works on its own copy, which leaves picture unchanged for the next one.
        TBitmap copy = picture;
        // A value returned here would be a refusal of the picture, hence the check that there is
        // none.
        ASSERT_FALSE(converted->State.AdmitPicture(copy).has_value());
        converted->State.ResizeResultBitmaps();
        // Brightness 15 and contrast 110 must match -b and -c in the run below.
        converted->State.ConvertImage(15, 110);
        const RunResult run =
            RunConvert({"-q", "-l", "8", "-b", "15", "-c", "110", "--dither", name, "-o", Path(name + ".bin"),
                        "--preview", Path(name + ".bmp"), Path("in.bmp")});
        ASSERT_EQ(run.Status, 0) << name << run.Err;
        ExportChoices choices;
        choices.ExportTarget = TargetBinaryFile;
        EXPECT_EQ(ReadFile(Path(name + ".bin")), BuildExport(converted->State, choices).Data) << name;
        const auto bmp = EncodeBmp(converted->Destination);
        EXPECT_EQ(ReadFile(Path(name + ".bmp")),
                  std::string(reinterpret_cast<const char*>(bmp.data()), bmp.size()))
            << name;
    }
    // The modes differ from each other on this picture, so a mode that is dropped on the way shows.
    EXPECT_NE(ReadFile(Path("ordered.bin")), ReadFile(Path("none.bin")));
    // The two are compared with each other because a mix-up between them would still differ from
    // the undithered export.
    EXPECT_NE(ReadFile(Path("floyd-steinberg.bin")), ReadFile(Path("atkinson.bin")));
    EXPECT_NE(ReadFile(Path("dbs.bin")), ReadFile(Path("floyd-steinberg.bin")));
}

TEST_F(Convert, UnpackGivesBackTheDestinationImage) {
    const TBitmap picture = MixedPicture(93, 41); // 3813 pixels: the last byte of each layer is partial
    WriteBmp(Path("in.bmp"), picture);
    for (const int levels : {2, 4, 8}) {
        for (const bool rle : {false, true}) {
            for (const char* type : {"bmp", "png"}) {
                // A dithered export gives its preview back as exactly as a plain one.
                const std::string dither = levels == 4 ? "dbs" : rle ? "floyd-steinberg" : "none";
                const std::string where =
                    std::to_string(levels) + (rle ? " rle " : " plain ") + type + " " + dither;
                std::vector<std::string> convert{"-q",
                                                 "-l",
                                                 std::to_string(levels),
                                                 "-c",
                                                 "90",
                                                 "--dither",
                                                 dither,
                                                 "-o",
                                                 Path("x.bin"),
                                                 "--preview",
                                                 Path(std::string("ref.") + type),
                                                 Path("in.bmp")};
                // Contrast and dithering are not repeated, since their effect is already in the
                // layers. Only what is needed to read them is given: levels, size and, further
                // down, RLE.
                std::vector<std::string> unpack{"--unpack",   "-l", std::to_string(levels),
                                                "--width",    "93", "--height",
                                                "41",         "-o", Path(std::string("back.") + type),
                                                Path("x.bin")};
                // The flag has to be added to both command lines, because the file doesn't tell
                // whether it is compressed.
                if (rle) {
                    convert.push_back("-r");
                    unpack.push_back("-r");
                }
                ASSERT_EQ(RunConvert(convert).Status, 0) << where;
                const RunResult run = RunConvert(unpack);
                ASSERT_EQ(run.Status, 0) << where << run.Err;
                EXPECT_EQ(run.Err, Line("The picture has been successfully unpacked at " +
                                        Path(std::string("back.") + type)));
                // Whole files can be compared even for PNG, because the preview and the unpacked
                // picture are written by the same program in the same format.
                EXPECT_EQ(ReadFile(Path(std::string("back.") + type)),
                          ReadFile(Path(std::string("ref.") + type)))
                    << where;
            }
        }
    }
    // The wrong size, or plain data read as RLE, is an error, and nothing is written.
    ASSERT_EQ(RunConvert({"-q", "-l", "2", "-o", Path("p.bin"), Path("in.bmp")}).Status, 0);
    // The file was exported in 2 levels and holds one layer of 477 bytes, while 4 levels call for
    // two, 2 x 477 = 954. The mismatch in size is what gives the wrong level count away.
    RunResult run = RunConvert(
        {"--unpack", "-l", "4", "--width", "93", "--height", "41", "-o", Path("bad.png"), Path("p.bin")});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err,
              Line(Path("p.bin") +
                   ": the file holds 477 bytes of layers, but a 93 x 41 picture in 4 levels has 954"));
    EXPECT_FALSE(fs::exists(Path("bad.png")));
    // This is a run cut off before its count: a whole one has three bytes.
    WriteFile(Path("cut.bin"), std::string("\x91\x00", 2));
    run = RunConvert({"--unpack", "-r", "-l", "2", "--width", "8", "--height", "1", Path("cut.bin")});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, Line(Path("cut.bin") + ": the file is not a valid RLE stream"));
    run = RunConvert(
        {"--unpack", "-l", "2", "--width", "8", "--height", "1", "-o", Path("x.gif"), Path("cut.bin")});
    // The two bytes of cut.bin wouldn't fit either, as 8 x 1 in 2 levels is one byte, but that
    // would be status 1. Status 2 shows that the output's extension is judged before the layers
    // are.
    EXPECT_EQ(run.Status, 2);
}

} // namespace
} // namespace dithora::test
