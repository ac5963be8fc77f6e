// --compress: the option itself, and ZX0 through the built dithora-convert: every target verified,
// unpacked back to the picture, the equates and the message; RLE and plain output unchanged by it.

#include "cli/options.h"
#include "cli_test_support.h"
#include "export/layers.h"
#include "export/zx0.h"

namespace dithora::test {
namespace {

using cli::Options;

// A refused command line comes back as default Options rather than as a failure here, so callers
// tell it apart by comparing Inputs with what they passed. The arguments are copied into a named
// vector first, and the pointer from get_if stays valid because result lives to the end of the
// function.
Options Parsed(std::initializer_list<std::string> args) {
    const std::vector<std::string> list(args);
    const cli::ParseResult result = cli::ParseArguments(list);
    const auto* options = std::get_if<Options>(&result);
    return options ? *options : Options{};
}

TEST(CompressOption, ChoosesTheCompression) {
    struct Case {
        std::initializer_list<std::string> Args;
        bool Rle;
        bool Zx0;
    };
    // The last of the competing options wins: "--compress zx0 -r" ends as RLE alone, and "-r
    // --compress none" switches RLE off again. No case sets both flags.
    const Case cases[] = {
        {{"in.bmp"}, false, false},
        {{"--compress", "none", "in.bmp"}, false, false},
        {{"--compress", "rle", "in.bmp"}, true, false},
        {{"--compress=zx0", "in.bmp"}, false, true},
        {{"--compress", "zx0", "-r", "in.bmp"}, true, false},
        {{"-r", "--compress", "none", "in.bmp"}, false, false},
    };
    for (const Case& c : cases) {
        const Options options = Parsed(c.Args);
        EXPECT_EQ(options.Inputs, std::vector<std::string>{"in.bmp"});
        EXPECT_EQ(options.Rle, c.Rle);
        EXPECT_EQ(options.Zx0, c.Zx0);
    }
    // Comparing whole Options shows that the two spellings leave no trace of which one was given.
    EXPECT_EQ(Parsed({"-r", "in.bmp"}), Parsed({"--compress", "rle", "in.bmp"}));
    const std::vector<std::string> bad{"--compress", "lz4", "in.bmp"};
    const cli::ParseResult result = cli::ParseArguments(bad);
    // This has to be an ASSERT: std::get below throws if the result holds Options instead.
    ASSERT_TRUE(std::holds_alternative<cli::UsageError>(result));
    EXPECT_EQ(std::get<cli::UsageError>(result).Message, "invalid compression 'lz4': use none, rle or zx0");
}

using CompressConvert = FolderTest;

TEST_F(CompressConvert, Zx0VerifiesAndUnpacksInEveryTarget) {
    // 93 x 41 is 3813 pixels, which is 476 full bytes and 5 pixels over, so each layer takes 477
    // bytes and ends in a partial one.
    WriteBmp(Path("in.bmp"), MixedPicture(93, 41));
    for (const int levels : {2, 4, 8}) {
        const std::string where = std::to_string(levels) + " levels";
        for (const char* format : {"asm", "clip", "c", "bin"}) {
            // Every format rewrites ref.png but keeps its own x.<format>, so after the inner loop
            // x.asm and x.bin describe the same conversion.
            std::vector<std::string> args{"-q",          "--verify",
                                          "--compress",  "zx0",
                                          "-l",          std::to_string(levels),
                                          "-f",          format,
                                          "-o",          Path(std::string("x.") + format),
                                          "--preview",   Path("ref.png"),
                                          Path("in.bmp")};
            if (std::string(format) != "bin") {
                args.insert(args.end(), {"--symbol", "pic"});
            }
            const RunResult run = RunConvert(args);
            ASSERT_EQ(run.Status, 0) << where << " " << format << ": " << run.Err;
        }
        // The binary file holds nothing but the streams, so the level count and the size must be
        // given again to unpack it.
        const RunResult run =
            RunConvert({"--unpack", "-q", "--compress", "zx0", "-l", std::to_string(levels), "--width", "93",
                        "--height", "41", "-o", Path("back.png"), Path("x.bin")});
        ASSERT_EQ(run.Status, 0) << where << run.Err;
        EXPECT_EQ(ReadFile(Path("back.png")), ReadFile(Path("ref.png"))) << where;
        // The binary file is the layers' ZX0 streams one after another, the text's equates say where
        // each ends.
        const std::string bin = ReadFile(Path("x.bin"));
        const std::string text = ReadFile(Path("x.asm"));
        const std::size_t layerSize = LayerSizeFor(93, 41);
        // The span only views bin, which must outlive the loop below.
        std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(bin.data()), bin.size());
        std::size_t end = 0;
        for (int n = 1; n <= LayerCountFor(levels); ++n) {
            const std::optional<Zx0Decoded> layer = DecodeZx0(rest, layerSize);
            ASSERT_TRUE(layer.has_value()) << where << " Layer" << n;
            // The equates count from the start of the file, not of the layer: streams of 100 and
            // 80 bytes would give 100 for layer 1 and 180 for layer 2.
            end += layer->StreamBytesRead;
            rest = rest.subspan(layer->StreamBytesRead);
            // The line end is part of the search, so an equate of 1200 can't pass for 120.
            EXPECT_NE(
                text.find("pic_layer" + std::to_string(n) + "_end .equ " + std::to_string(end) + "\r\n"),
                std::string::npos)
                << where << " Layer" << n;
        }
        // Bytes left after the last layer would mean the file holds more than its streams.
        EXPECT_TRUE(rest.empty()) << where;
    }
}

TEST_F(CompressConvert, Zx0MessageAndRefusedStreams) {
    WriteBmp(Path("in.bmp"), MixedPicture(64, 32));
    const RunResult run = RunConvert({"--compress", "zx0", "-l", "4", "-o", Path("z.bin"), Path("in.bmp")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string zx0 = ReadFile(Path("z.bin"));
    const std::string message = run.Err;
    EXPECT_TRUE(message.starts_with("The ")) << message;
    // The percentage is left out of the search because it depends on how well this picture
    // compresses.
    EXPECT_NE(
        message.find("% smaller compressed ZX0 file has been successfully exported at " + Path("z.bin")),
        std::string::npos)
        << message;
    // Four levels make two layers, so the end of Layer2 is the end of the file.
    EXPECT_NE(message.find("\nByte offset at the end of Layer2 = " + std::to_string(zx0.size())),
              std::string::npos)
        << message;

    // An RLE file read as ZX0, and a ZX0 file with a byte more, are refused.
    ASSERT_EQ(RunConvert({"-q", "-r", "-l", "4", "-o", Path("r.bin"), Path("in.bmp")}).Status, 0);
    // The streams themselves are intact here; only the surplus byte after the last one makes the
    // file invalid.
    WriteFile(Path("long.bin"), zx0 + std::string(1, '\0'));
    for (const char* file : {"r.bin", "long.bin"}) {
        const RunResult refused = RunConvert({"--unpack", "--compress", "zx0", "-l", "4", "--width", "64",
                                              "--height", "32", "-o", Path("bad.png"), Path(file)});
        EXPECT_EQ(refused.Status, 1) << file;
        EXPECT_EQ(refused.Err, Line(Path(file) + ": the file is not a valid ZX0 stream")) << file;
    }
}

} // namespace
} // namespace dithora::test
