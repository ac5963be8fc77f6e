// The driver in-process: what a terminal sees during a batch.

#include "cli/driver.h"
#include "cli_test_support.h"

namespace dithora::test {
namespace {

using Driver = FolderTest;

TEST_F(Driver, LongBatchOnATerminalShowsAProgressLineAndClearsIt) {
    cli::Options options;
    for (const char* name : {"a", "b", "c", "d"}) {
        WriteBmp(Dir / (std::string(name) + ".bmp"), MixedPicture(16, 8));
        options.Inputs.push_back(Path(std::string(name) + ".bmp"));
    }
    const std::string lastMessage = "The file has been successfully exported at " + Path("d.asm") + "\n";
    // A default output name never replaces a file: each run starts without the last one's outputs.
    const auto removeOutputs = [&] {
        for (const char* name : {"a", "b", "c", "d"}) {
            std::filesystem::remove(Dir / (std::string(name) + ".asm"));
        }
    };
    for (const bool terminal : {true, false}) {
        removeOutputs();
        cli::StringOutput out;
        cli::StringOutput err;
        cli::DriverStreams streams{out, err, terminal};
        ASSERT_EQ(cli::RunConverter(options, streams), cli::ExitSuccess);
        if (terminal) {
            EXPECT_NE(err.Text().find("\r[1/4] " + Path("a.bmp")), std::string::npos) << err.Text();
            // Each message replaces the progress line rather than following it on the same line.
            EXPECT_NE(err.Text().find("\r[4/4] " + Path("d.bmp") + "\033[K\r\033[K" + lastMessage),
                      std::string::npos)
                << err.Text();
        } else {
            EXPECT_EQ(err.Text().find('\r'), std::string::npos) << err.Text();
            // A batch ends with its summary.
            EXPECT_TRUE(err.Text().ends_with(lastMessage + "4 pictures exported, 0 failed\n")) << err.Text();
        }
        EXPECT_EQ(out.Text(), "");
    }
    // A short or a quiet batch shows none, even on a terminal.
    options.Inputs.resize(3);
    options.Quiet = true;
    removeOutputs();
    cli::StringOutput out;
    cli::StringOutput err;
    cli::DriverStreams streams{out, err, true};
    ASSERT_EQ(cli::RunConverter(options, streams), cli::ExitSuccess);
    EXPECT_EQ(err.Text(), "");
}

} // namespace
} // namespace dithora::test
