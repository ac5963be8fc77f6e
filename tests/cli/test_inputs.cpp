// Inputs that are not plain files (standard input, pipes) and pictures far larger than the part kept,
// through the built dithora-convert.

#include "cli_test_support.h"
#include "picture_files.h"
#include "tests/support/bmp_bytes.h"
#include "tests/support/scratch_folder.h"

namespace dithora::test {
namespace {

using Inputs = FolderTest;

TEST_F(Inputs, StandardInputAndPipesConvertLikeTheFileItself) {
    WritePngOf(Path("pic.png"), MixedPicture(50, 30));
    ASSERT_EQ(RunConvert({"-q", "-o", Path("file.asm"), Path("pic.png")}).Status, 0);
    const std::string expected = ReadFile(Path("file.asm"));
    ASSERT_FALSE(expected.empty());
    const std::string program = DITHORA_CONVERT_PATH;
    const std::vector<std::pair<std::string, std::string>> cases{
        {"standard input from a pipe", "cat pic.png | '" + program + "' -q -o out.asm -"},
        {"standard input from the file", "'" + program + "' -q -o out.asm - < pic.png"},
        {"/dev/stdin as a pipe", "cat pic.png | '" + program + "' -q -o out.asm /dev/stdin"},
        {"a process substitution", "'" + program + "' -q -o out.asm <(cat pic.png)"},
    };
    for (const auto& [name, command] : cases) {
        std::filesystem::remove(Path("out.asm"));
        WriteFile(Path("run.sh"), "cd '" + Dir.string() + "' && " + command + "\n");
        EXPECT_EQ(std::system(("bash '" + Path("run.sh") + "'").c_str()), 0) << name;
        EXPECT_EQ(ReadFile(Path("out.asm")), expected) << name;
    }
}

TEST_F(Inputs, CropAndFitReadStandardInputAsTheFile) {
    // Larger than the screen both ways, so each placement keeps another part than the top-left one.
    WritePngOf(Path("big.png"), MixedPicture(300, 180));
    const std::string program = DITHORA_CONVERT_PATH;
    for (const std::string placing : {"--fit", "--crop 30,20,250,140", "--crop 30,20,250,140 --fit"}) {
        const std::string fromFile = "'" + program + "' -q -f bin " + placing + " -o file.bin big.png";
        const std::string fromPipe =
            "cat big.png | '" + program + "' -q -f bin " + placing + " -o pipe.bin -";
        WriteFile(Path("run.sh"), "cd '" + Dir.string() + "' && " + fromFile + " && " + fromPipe + "\n");
        ASSERT_EQ(std::system(("bash '" + Path("run.sh") + "'").c_str()), 0) << placing;
        const std::string expected = ReadFile(Path("file.bin"));
        EXPECT_EQ(ReadFile(Path("pipe.bin")), expected) << placing;
        // Not the plain conversion's top-left part.
        ASSERT_EQ(RunConvert({"-q", "-f", "bin", "-o", Path("plain.bin"), Path("big.png")}).Status, 0);
        EXPECT_NE(ReadFile(Path("plain.bin")), expected) << placing;
    }
}

TEST_F(Inputs, PicturesFarLargerThanTheKeptPartConvert) {
    // A 144 MB BMP (sparse: only the kept rows are written) and a 7000 x 7000 progressive JPEG.
    test::WriteSparseBmp(Path("large.bmp"), 8000, 6000, false, 128);
    test::JpegSpec spec;
    spec.Width = 7000;
    spec.Height = 7000;
    spec.Progressive = true;
    spec.Quality = 50;
    test::WriteJpegFile(Path("large.jpg"), spec,
                        [](int x, int y, int c) { return static_cast<std::uint8_t>(c == 0 ? x : y); });
    for (const std::string name : {"large.bmp", "large.jpg"}) {
        const RunResult run = RunConvert({"-l", "4", "-o", Path(name + std::string(".asm")), Path(name)});
        EXPECT_EQ(run.Status, 0) << name << ": " << run.Err << run.Out;
        // 240 x 128 in four levels: two layers of 128 rows, each a label and 128 data lines.
        EXPECT_NE(ReadFile(Path(name + std::string(".asm"))).find("Layer2:"), std::string::npos) << name;
    }
}

} // namespace
} // namespace dithora::test
