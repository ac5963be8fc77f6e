// The options that shape the data for a build: symbols, C output, inversion, layouts, placing a large
// picture, argument files and batch summaries, through the built dithora-convert.

#include "cli/picture_io.h"
#include "cli_test_support.h"
#include "core/picture_placement.h"

#include "export/c_writer.h"
#include "export/layers.h"
#include <cmath>
#include <functional>

namespace dithora::test {
namespace {

using DataOptions = FolderTest;

// A 16 x 2 picture whose single layer in 2 levels is 0x00, 0xFF, 0x0F, 0xF0.
TBitmap SixteenByTwo() {
    return MakePicture(16, 2, [](int x, int y) {
        // Dark pixels come out as set bits, the leftmost pixel in the highest bit. Row 0 is light
        // for x 0 to 7 and dark from 8, so 0x00, 0xFF; row 1 is dark for x 4 to 11, so 0x0F, 0xF0.
        const bool dark = y == 0 ? x >= 8 : (x >= 4 && x < 12);
        return Gray(dark ? 0 : 255);
    });
}

// Each case runs the program on the same picture and compares the whole output file, so line ends,
// the blank line before the label and the presence of a last line break all count. The assembler
// and C texts differ here: the first uses CR LF, the second plain LF.
TEST_F(DataOptions, SymbolsFinalLineBreakAndCSourceByteForByte) {
    WriteBmp(Path("in.bmp"), SixteenByTwo());
    struct Case {
        std::vector<std::string> Args;
        // Relative to the run's directory, while the success message names the full path.
        std::string Output;
        std::string Expected;
    };
    // --symbol adds the size equates and prefixes the labels; without it the assembler text starts
    // with two empty lines and a bare Layer1. In the run-length case the four bytes hold no
    // repeats and stay as they are, but a separate length constant appears. The binary strings
    // pass their length of 4 because a plain literal would end at its first zero byte. With lsb
    // each byte is mirrored: 0x0f turns into 0xf0, while 0x00 and 0xff look the same either way.
    const Case cases[] = {
        {{"-l", "2", "--symbol", "pic"},
         "a.asm",
         "pic_width .equ 16\r\npic_height .equ 2\r\npic_levels .equ 2\r\npic_layer_size .equ 4\r\n"
         "\r\npic_layer1:\r\n .db $00,$ff\r\n .db $0f,$f0"},
        {{"-l", "2", "-d", "68k", "--symbol", "pic", "--final-newline"},
         "b.asm",
         "pic_width equ 16\r\npic_height equ 2\r\npic_levels equ 2\r\npic_layer_size equ 4\r\n"
         "\r\npic_layer1:\r\n dc.b $00,$ff\r\n dc.b $0f,$f0\r\n"},
        {{"-l", "2", "--final-newline"}, "c.asm", "\r\n\r\nLayer1:\r\n .db $00,$ff\r\n .db $0f,$f0\r\n"},
        {{"-l", "2", "-f", "c"},
         "d.c",
         "#include <stdint.h>\n\nenum {\n    dithora_width = 16,\n    dithora_height = 2,\n"
         "    dithora_levels = 2,\n    dithora_layer_size = 4\n};\n\n"
         "const uint8_t dithora_layer1[dithora_layer_size] = {\n    0x00, 0xff, 0x0f, 0xf0\n};\n"},
        {{"-l", "2", "-f", "c", "-r", "--symbol", "s", "--invert"},
         "e.c",
         "#include <stdint.h>\n\nenum {\n    s_width = 16,\n    s_height = 2,\n    s_levels = 2,\n"
         "    s_layer_size = 4,\n    s_layer1_length = 4\n};\n\n"
         "const uint8_t s_layer1[s_layer1_length] = {\n    0xff, 0x00, 0xf0, 0x0f\n};\n"},
        {{"-l", "2", "--invert", "-f", "bin"}, "f.bin", std::string("\xff\x00\xf0\x0f", 4)},
        {{"-l", "2", "--bit-order", "lsb", "-f", "bin"}, "g.bin", std::string("\x00\xff\xf0\x0f", 4)},
    };
    for (const auto& c : cases) {
        auto args = c.Args;
        args.insert(args.end(), {"--verify", "-o", c.Output, "in.bmp"});
        const RunResult run = RunConvert(args, {Dir, {}});
        EXPECT_EQ(run.Status, 0) << c.Output << run.Err;
        EXPECT_EQ(ReadFile(Path(c.Output)), c.Expected) << c.Output;
        // The comparison is exact, so a successful --verify must add nothing to the messages.
        EXPECT_EQ(run.Err, Line("The file has been successfully exported at " + Path(c.Output))) << c.Output;
    }
    // Without the new options the text is what it always was; .c alone does not ask for C.
    const RunResult run = RunConvert({"-q", "-l", "2", "-o", "x.c", "in.bmp"}, {Dir, {}});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFile(Path("x.c")), "\r\n\r\nLayer1:\r\n .db $00,$ff\r\n .db $0f,$f0");
}

// Packs one picture in each combination of levels, layout and run-length coding, then unpacks the
// binary file and expects the same PNG that the packing run wrote as its preview. The assembler,
// clip and C files are checked only through --verify and the exit status.
TEST_F(DataOptions, VerifyAndUnpackRoundTripEveryLayout) {
    // 93 x 41: rows end inside a byte, so straight and padded layouts differ in every row.
    WriteBmp(Path("in.bmp"), MixedPicture(93, 41));
    // The number of strings in a layout matters: the size check below tells padded layouts from
    // straight ones by it. Padded ones have one or three strings, straight ones none or two.
    const std::vector<std::vector<std::string>> layouts = {
        {}, {"--bit-order", "lsb"}, {"--row-pad"}, {"--row-pad", "--bit-order", "lsb"}};
    for (const int levels : {2, 4, 8}) {
        for (const auto& layout : layouts) {
            for (const bool rle : {false, true}) {
                std::string where = std::to_string(levels) + " levels" + (rle ? " rle" : "");
                for (const auto& arg : layout) {
                    where += " " + arg;
                }
                // Every format gets its own output file but all share ref.png, so the preview
                // compared below is the one written by the last run, the binary one.
                for (const char* format : {"asm", "clip", "c", "bin"}) {
                    std::vector<std::string> args{
                        "-q",        "--verify",      "-l",          std::to_string(levels),
                        "-f",        format,          "-o",          Path(std::string("x.") + format),
                        "--preview", Path("ref.png"), Path("in.bmp")};
                    args.insert(args.end(), layout.begin(), layout.end());
                    if (rle) {
                        args.push_back("-r");
                    }
                    // Binary output has no labels, and the program refuses --symbol with it as a
                    // usage error.
                    if (std::string(format) != "bin") {
                        args.insert(args.end(), {"--symbol", "pic"});
                    }
                    const RunResult run = RunConvert(args);
                    ASSERT_EQ(run.Status, 0) << where << " " << format << ": " << run.Err;
                }
                // The second member is true for the layouts with --row-pad. Bit order is fixed to
                // MsbFirst even for lsb layouts, as it only rearranges bits inside a byte and
                // leaves the size alone. A new layout of two strings that pads its rows would be
                // taken for a straight one here.
                const std::size_t layerSize = LayerSizeFor(
                    93, 41, DataLayout{BitOrder::MsbFirst, layout.size() != 2 && !layout.empty()});
                // Run-length coded data varies in length with the picture, so only plain data has
                // a size that can be worked out in advance.
                if (!rle) {
                    EXPECT_EQ(ReadFile(Path("x.bin")).size(),
                              layerSize * static_cast<std::size_t>(LayerCountFor(levels)))
                        << where;
                }
                // The binary file is nothing but layers, as the size check shows, so levels, width
                // and height have to be given again, along with the same layout and run-length
                // options as when packing.
                std::vector<std::string> unpack{
                    "--unpack", "-q", "-l", std::to_string(levels), "--width",    "93",
                    "--height", "41", "-o", Path("back.png"),       Path("x.bin")};
                unpack.insert(unpack.end(), layout.begin(), layout.end());
                if (rle) {
                    unpack.push_back("-r");
                }
                const RunResult run = RunConvert(unpack);
                ASSERT_EQ(run.Status, 0) << where << run.Err;
                // Both PNGs come from the program itself, so comparing the files byte for byte is
                // enough; no decoding is needed.
                EXPECT_EQ(ReadFile(Path("back.png")), ReadFile(Path("ref.png"))) << where;
            }
        }
    }
    // Data read in another layout than it was written in is caught by the size or differs.
    ASSERT_EQ(RunConvert({"-q", "-l", "2", "--row-pad", "-o", Path("pad.bin"), Path("in.bmp")}).Status, 0);
    // Straight, 93 x 41 is 3813 bits, which round up to 477 bytes. Padded, each row of 93 pixels
    // takes 12 bytes, and 41 rows make 492. The mismatch is a failure of the input, so the status
    // is 1 and not the 2 of a usage error.
    const RunResult wrong = RunConvert(
        {"--unpack", "-l", "2", "--width", "93", "--height", "41", "-o", Path("w.png"), Path("pad.bin")});
    EXPECT_EQ(wrong.Status, 1);
    EXPECT_EQ(wrong.Err,
              Line(Path("pad.bin") + ": the file holds 492 bytes of layers, but a 93 x 41 picture in 2 "
                                     "levels has 477"));
}

// Checks --invert against a conversion done in memory without it, whose levels are then mirrored
// by hand. Inversion therefore has to act on the finished levels; inverting the picture before
// dithering could give other pixels.
TEST_F(DataOptions, InvertSwapsTheLevelsAndTheShadesShown) {
    const TBitmap picture = MixedPicture(40, 20);
    WriteBmp(Path("in.bmp"), picture);
    for (const int levels : {2, 4, 8}) {
        ASSERT_EQ(RunConvert({"-q", "--invert", "-l", std::to_string(levels), "-o", Path("i.bin"),
                              "--preview", Path("i.png"), Path("in.bmp")})
                      .Status,
                  0);
        auto converted = ConvertLikeTheProgram(picture, levels, 0, 100, false);
        std::vector<std::uint8_t> inverted = converted->State.LevelData;
        for (auto& level : inverted) {
            // With 4 levels, 0 and 3 swap, and so do 1 and 2. The subtraction is done in int,
            // hence the cast back.
            level = static_cast<std::uint8_t>(levels - 1 - level);
        }
        const std::vector<std::uint8_t> expected = PackLayers(inverted, levels);
        EXPECT_EQ(ReadFile(Path("i.bin")), std::string(expected.begin(), expected.end())) << levels;
        // Without --preview only the levels are converted, inverted alike.
        ASSERT_EQ(
            RunConvert({"-q", "--invert", "-l", std::to_string(levels), "-o", Path("j.bin"), Path("in.bmp")})
                .Status,
            0);
        EXPECT_EQ(ReadFile(Path("j.bin")), std::string(expected.begin(), expected.end())) << levels;
        // The preview shows the inverted shades: shade s becomes 255 - s (with 8 levels 252 - s).
        const auto png = ReadPng(Path("i.png"));
        ASSERT_TRUE(png.has_value());
        // The integer division comes first on purpose: with 8 levels 255 / 7 is 36, and 36 * 7
        // gives 252 as the brightest shade. With 2 and 4 levels the division is exact and the
        // result is 255.
        const int top = 255 / (levels - 1) * (levels - 1);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 40; ++x) {
                // A pixel takes three bytes in a scan line; only the first one is compared.
                ASSERT_EQ(png->ScanLine(y)[3 * x], top - converted->Destination.ScanLine(y)[3 * x])
                    << x << "," << y;
            }
        }
    }
}

TEST_F(DataOptions, CropAndFitPlaceALargePicture) {
    // 480 x 256 of 2 x 2 blocks: fitting halves it exactly, each output pixel one block's colour.
    const auto block = [](int bx, int by) {
        // The products wrap at 256, but 7 and 3 are odd, so the first byte still differs for each
        // of the 240 block columns and the second for each of the 128 block rows. No two blocks
        // share a colour, which lets a shifted or swapped crop show up.
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(bx * 7),
                                           static_cast<std::uint8_t>(by * 3),
                                           static_cast<std::uint8_t>((bx + by) * 5)};
    };
    const TBitmap big = MakePicture(480, 256, [&](int x, int y) { return block(x / 2, y / 2); });
    WritePngOf(Path("big.png"), big);
    const TBitmap halved = MakePicture(240, 128, block);
    // Runs the program on big.png with the given placement and expects the same bytes as
    // converting the already placed picture in memory. No -l is passed, so the 4 below has to
    // match the program's default. A failed ASSERT leaves only this lambda, and the test goes on
    // with the next placement.
    const auto expectBin = [&](const std::vector<std::string>& args, const TBitmap& picture,
                               const std::string& what) {
        std::vector<std::string> all{"-q", "-f", "bin", "-o", Path("out.bin")};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back(Path("big.png"));
        const RunResult run = RunConvert(all);
        ASSERT_EQ(run.Status, 0) << what << run.Err;
        const auto converted = ConvertLikeTheProgram(picture, 4, 0, 100, false);
        const std::string expected =
            BuildExport(converted->State, ExportChoices{TargetBinaryFile, DialectZ80, 1}).Data;
        EXPECT_EQ(ReadFile(Path("out.bin")), expected) << what;
    };
    // --fit: the whole picture, scaled.
    expectBin({"--fit"}, halved, "fit");
    // --crop: that part, cut to 240 x 128 as a whole picture would be.
    const auto part = [&](int x0, int y0, int w, int h) {
        // Copies pixels straight out of the big picture, so the rectangle has to lie inside its
        // 480 x 256 pixels. The corner is captured by value, the picture by reference.
        return MakePicture(w, h, [&, x0, y0](int x, int y) {
            const std::uint8_t* p = big.ScanLine(y0 + y) + 3 * (x0 + x);
            return std::array<std::uint8_t, 3>{p[0], p[1], p[2]};
        });
    };
    expectBin({"--crop", "100,50,64,32"}, part(100, 50, 64, 32), "crop");
    // The crop asks for 400 x 400, but without --fit nothing is scaled: its top left 240 x 128
    // pixels are kept.
    expectBin({"--crop", "200,100,400,400"}, part(200, 100, 240, 128), "crop larger than the screen");
    // From 400,200 only 480 - 400 = 80 columns and 256 - 200 = 56 rows are left, and without --fit
    // the crop is quietly cut to them.
    expectBin({"--crop", "400,200,200,200"}, part(400, 200, 80, 56), "crop cut at the picture's edge");
    // --crop with --fit: the crop scaled; 160 x 256 fits as 80 x 128.
    expectBin({"--crop", "0,0,160,256", "--fit"}, MakePicture(80, 128, block), "crop and fit");
    // A small picture is never scaled up.
    WriteBmp(Path("small.bmp"), MixedPicture(40, 20));
    ASSERT_EQ(RunConvert({"-q", "--fit", "-o", Path("s.bin"), Path("small.bmp")}).Status, 0);
    ASSERT_EQ(RunConvert({"-q", "-o", Path("t.bin"), Path("small.bmp")}).Status, 0);
    // Both runs must agree, as a 40 x 20 picture already fits the screen.
    EXPECT_EQ(ReadFile(Path("s.bin")), ReadFile(Path("t.bin")));

    // A crop that --fit can't take whole, or one that starts outside the picture: usage, exit 2.
    struct Bad {
        std::vector<std::string> Args;
        // Starts with the colon, since the picture's path is put in front when comparing.
        std::string Message;
    };
    // The first two overrun the picture: 400 + 100 is past 480, and 200 + 100 is past 256. The
    // last two start one pixel past the final column, 479, and the final row, 255, and are refused
    // even without --fit.
    const Bad bad[] = {
        {{"--fit", "--crop", "400,0,100,10"},
         ": --crop 400,0,100,10 reaches past the picture's right edge (it is 480 pixels wide), and --fit "
         "scales the whole crop"},
        {{"--fit", "--crop", "0,200,10,100"},
         ": --crop 0,200,10,100 reaches past the picture's bottom edge (it is 256 pixels high), and --fit "
         "scales the whole crop"},
        {{"--crop", "480,0,10,10"},
         ": --crop 480,0,10,10 starts outside the picture (it is 480 pixels wide)"},
        {{"--crop", "0,256,10,10"},
         ": --crop 0,256,10,10 starts outside the picture (it is 256 pixels high)"},
    };
    for (const Bad& b : bad) {
        std::vector<std::string> args{"-o", Path("bad.bin")};
        args.insert(args.end(), b.Args.begin(), b.Args.end());
        args.push_back(Path("big.png"));
        const RunResult run = RunConvert(args);
        EXPECT_EQ(run.Status, 2) << b.Message;
        EXPECT_EQ(run.Err, Line(Path("big.png") + b.Message));
        // All four cases share this output name, so a file left by any of them would fail the
        // check from then on.
        EXPECT_FALSE(fs::exists(Path("bad.bin")));
    }
}

// Crosses six placements with six screens and two input formats, 72 runs in all. Each expected
// picture is built in memory with CropPicture and FitPicture, then converted and exported as
// binary data.
TEST_F(DataOptions, EveryPlacementOnEveryScreenIsTheWholePictureCutAndScaled) {
    // The expected pictures are cut and scaled from the picture itself, fully in memory.
    const TBitmap source = MixedPicture(500, 300);
    WritePngOf(Path("photo.png"), source);
    WriteBmp(Path("photo.bmp"), source);
    const PictureRect whole{0, 0, 500, 300};
    // Has to stay the same rectangle as the "30,20,250,140" strings in the placings below.
    const PictureRect crop{30, 20, 250, 140};
    // The centre part of an area with the screen's aspect ratio (the area covers the screen).
    const auto covering = [](const PictureRect& a, int sw, int sh) {
        PictureRect r = a;
        // Compares the aspect ratios by cross-multiplying in 64 bits, without rounding. The whole
        // picture on 96 x 64 gives 32000 against 28800, so it is too wide: the width becomes 300 *
        // 96 / 64 = 450 and X moves to 25. On 240 x 128 it is too tall: the height becomes 267 and
        // Y moves to 33 / 2 = 16. With equal ratios the area stays whole.
        if (std::int64_t{a.Width} * sh > std::int64_t{a.Height} * sw) {
            r.Width = static_cast<int>(std::lround(static_cast<double>(a.Height) * sw / sh));
            // Adds to X instead of setting it, because the area may be a crop with its own corner.
            // It needs the new width, so it comes after it.
            r.X += (a.Width - r.Width) / 2;
        } else if (std::int64_t{a.Width} * sh < std::int64_t{a.Height} * sw) {
            r.Height = static_cast<int>(std::lround(static_cast<double>(a.Width) * sh / sw));
            r.Y += (a.Height - r.Height) / 2;
        }
        return r;
    };
    struct Placing {
        std::vector<std::string> Args;
        // Gives the picture as it should stand on a screen of sw x sh, before conversion. The
        // lambdas refer to locals of this test and are called only while those live.
        std::function<TBitmap(int sw, int sh)> Expected;
    };
    // In order: top left part, crop, fit, crop then fit, fill, and fill within a crop. Where both
    // apply, the crop is taken first and the scaling works on its result. The unscaled cases can
    // ask for sw x sh pixels directly, as every screen listed is smaller than the picture.
    const std::vector<Placing> placings{
        {{},
         [&](int sw, int sh) {
             return CropPicture(source, {0, 0, sw, sh});
         }},
        {{"--crop", "30,20,250,140"},
         [&](int sw, int sh) {
             return CropPicture(source, {30, 20, std::min(sw, 250), std::min(sh, 140)});
         }},
        {{"--fit"}, [&](int sw, int sh) { return FitPicture(source, sw, sh); }},
        {{"--crop", "30,20,250,140", "--fit"},
         [&](int sw, int sh) { return FitPicture(CropPicture(source, crop), sw, sh); }},
        {{"--fill"},
         [&](int sw, int sh) { return FitPicture(CropPicture(source, covering(whole, sw, sh)), sw, sh); }},
        {{"--fill", "--crop", "30,20,250,140"},
         [&](int sw, int sh) { return FitPicture(CropPicture(source, covering(crop, sw, sh)), sw, sh); }},
    };
    // Includes the largest size --screen accepts, 240 x 128, an upright one, and the smallest, 1 x
    // 1.
    const std::pair<int, int> screens[] = {{96, 64}, {128, 64}, {160, 100}, {240, 128}, {37, 91}, {1, 1}};
    for (const auto& [sw, sh] : screens) {
        for (const Placing& placing : placings) {
            const TBitmap picture = placing.Expected(sw, sh);
            const auto converted = ConvertLikeTheProgram(picture, 4, 0, 100, false);
            const std::string expected =
                BuildExport(converted->State, ExportChoices{TargetBinaryFile, DialectZ80, 1}).Data;
            // Both files hold the same pixels, so one expected result serves the PNG and the BMP
            // input.
            for (const char* input : {"photo.png", "photo.bmp"}) {
                std::vector<std::string> args{
                    "-q", "-f",           "bin", "--screen", std::to_string(sw) + "x" + std::to_string(sh),
                    "-o", Path("out.bin")};
                args.insert(args.end(), placing.Args.begin(), placing.Args.end());
                args.push_back(Path(input));
                std::string what = input;
                for (const std::string& arg : args) {
                    what += " " + arg;
                }
                const RunResult run = RunConvert(args);
                ASSERT_EQ(run.Status, 0) << what << ": " << run.Err;
                EXPECT_EQ(ReadFile(Path("out.bin")), expected) << what;
            }
        }
    }
}

// Naming the default 240 x 128 screen must give the same file as leaving --screen out, for each
// placement. After that come two refusals, both with status 2.
TEST_F(DataOptions, AScreenOfItsOwnSizeChangesNothingAndAPlacementTheScreenCantTakeIsUsage) {
    WritePngOf(Path("photo.png"), MixedPicture(300, 200));
    for (const std::vector<std::string>& placing : std::vector<std::vector<std::string>>{
             {}, {"--fit"}, {"--fill"}, {"--crop", "10,10,250,150", "--fit"}}) {
        std::vector<std::string> plain{"-q", "-o", Path("plain.asm")};
        plain.insert(plain.end(), placing.begin(), placing.end());
        plain.push_back(Path("photo.png"));
        std::vector<std::string> screen = plain;
        // The output path is the third argument only until --screen is inserted after -q, which
        // shifts it by two. Replacing it has to come first, or both runs would write plain.asm.
        screen[2] = Path("screen.asm");
        screen.insert(screen.begin() + 1, {"--screen", "240x128"});
        ASSERT_EQ(RunConvert(plain).Status, 0);
        ASSERT_EQ(RunConvert(screen).Status, 0);
        EXPECT_EQ(ReadFile(Path("plain.asm")), ReadFile(Path("screen.asm")));
    }
    // 250 + 100 passes the width of 300. Like --fit, --fill refuses a crop it can't take whole
    // instead of cutting it.
    const RunResult fill =
        RunConvert({"-o", Path("bad.bin"), "--fill", "--crop", "250,0,100,10", Path("photo.png")});
    EXPECT_EQ(fill.Status, 2);
    EXPECT_EQ(fill.Err,
              Line(Path("photo.png") + ": --crop 250,0,100,10 reaches past the picture's right edge (it is "
                                       "300 pixels wide), and --fill scales the whole crop"));
    // One pixel over the widest screen allowed.
    const RunResult screen = RunConvert({"--screen", "241x64", Path("photo.png")});
    EXPECT_EQ(screen.Status, 2);
    EXPECT_EQ(
        screen.Err,
        Usage("invalid screen size '241x64': use WxH, W from 1 to 240 and H from 1 to 128, e.g. 96x64"));
}

// Here -o names a folder, and each output takes its input's name with the extension of the format.
TEST_F(DataOptions, BatchesEndWithASummaryAndWriteEveryGoodInput) {
    fs::create_directories(Dir / "out");
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        WriteBmp(Dir / name, MixedPicture(16, 8));
    }
    // The missing file stands second, so b.asm and c.asm appear only if the batch carries on after
    // a failure. One failed input is enough for status 1, even with three good ones.
    RunResult run = RunConvert({"-o", "out", "a.bmp", "missing.bmp", "b.bmp", "c.bmp"}, {Dir, {}});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.ends_with("\n3 pictures exported, 1 failed\n")) << run.Err;
    for (const char* name : {"a.asm", "b.asm", "c.asm"}) {
        EXPECT_TRUE(fs::is_regular_file(Dir / "out" / name)) << name;
    }
    run = RunConvert({"-o", "out", "a.bmp", "b.bmp"}, {Dir, {}});
    EXPECT_EQ(run.Status, 0);
    EXPECT_TRUE(run.Err.ends_with("exported at " + (Dir / "out" / "b.asm").string() +
                                  "\n2 pictures exported, 0 failed\n"))
        << run.Err;
    // -q: only the failures.
    run = RunConvert({"-q", "-o", "out", "a.bmp", "missing.bmp"}, {Dir, {}});
    EXPECT_EQ(run.Status, 1);
    // An exact comparison: neither the export of a.bmp nor a summary line may show up.
    EXPECT_EQ(run.Err, Line("missing.bmp: Cannot open file missing.bmp"));
    // One input: no summary.
    run = RunConvert({"-o", "out", "a.bmp"}, {Dir, {}});
    EXPECT_EQ(run.Err,
              Line("The file has been successfully exported at " + (Dir / "out" / "a.asm").string()));
    // Unpacking batches count the same way.
    ASSERT_EQ(RunConvert({"-q", "-l", "2", "-f", "bin", "-o", "out", "a.bmp", "b.bmp"}, {Dir, {}}).Status, 0);
    // Reads back the two files packed just before, so levels and size repeat theirs; out/none.bin
    // was never written and is the one failure.
    run = RunConvert({"--unpack", "-l", "2", "--width", "16", "--height", "8", "-o", "out", "out/a.bin",
                      "out/b.bin", "out/none.bin"},
                     {Dir, {}});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.ends_with("\n2 pictures unpacked, 1 failed\n")) << run.Err;
}

// Arguments read from an @ file must act just as if typed on the command line, including the
// checks on which options combine.
TEST_F(DataOptions, ArgumentFilesHoldAProjectsSettings) {
    WriteBmp(Path("in.bmp"), SixteenByTwo());
    // Covers the forms such a file may use: a comment line, a value joined with =, a value on the
    // line after its option, and a comment behind a value.
    WriteFile(Path("settings.txt"),
              "# the logo\n--levels=2\n--symbol\nlogo\n-d\n68k  # MRI mode\n--final-newline\n");
    RunResult run = RunConvert({"-q", "@settings.txt", "-o", "x.asm", "in.bmp"}, {Dir, {}});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFile(Path("x.asm")),
              "logo_width equ 16\r\nlogo_height equ 2\r\nlogo_levels equ 2\r\nlogo_layer_size equ 4\r\n"
              "\r\nlogo_layer1:\r\n dc.b $00,$ff\r\n dc.b $0f,$f0\r\n");
    run = RunConvert({"@nothere.txt", "in.bmp"}, {Dir, {}});
    // An unreadable argument file counts as a usage error, status 2, while an unreadable picture
    // gives 1.
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, "dithora-convert: can't read argument file 'nothere.txt'\n"
                       "Try 'dithora-convert --help' for more information.\n");
    // Options that don't combine are refused whether they come from a file or not.
    WriteFile(Path("bin.txt"), "--format=bin\n--symbol=logo\n");
    run = RunConvert({"@bin.txt", "in.bmp"}, {Dir, {}});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err,
              "dithora-convert: --symbol has no meaning with --format bin: binary data has no labels\n"
              "Try 'dithora-convert --help' for more information.\n");
    // No --format here: the .bin extension alone makes the output binary, and the message names
    // the file instead of the option.
    run = RunConvert({"--symbol=logo", "-o", "x.bin", "in.bmp"}, {Dir, {}});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("--symbol has no meaning for the binary output x.bin"), std::string::npos)
        << run.Err;
}

} // namespace
} // namespace dithora::test
