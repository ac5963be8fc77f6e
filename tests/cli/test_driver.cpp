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
    for (const bool terminal : {true, false}) {
        std::ostringstream out;
        std::ostringstream err;
        cli::DriverStreams streams{out, err, terminal};
        ASSERT_EQ(cli::RunConverter(options, streams), cli::ExitSuccess);
        if (terminal) {
            EXPECT_NE(err.str().find("\r[1/4] " + Path("a.bmp")), std::string::npos) << err.str();
            // Each message replaces the progress line rather than following it on the same line.
            EXPECT_NE(err.str().find("\r[4/4] " + Path("d.bmp") + "\033[K\r\033[K" + lastMessage),
                      std::string::npos)
                << err.str();
        } else {
            EXPECT_EQ(err.str().find('\r'), std::string::npos) << err.str();
            // A batch ends with its summary.
            EXPECT_TRUE(err.str().ends_with(lastMessage + "4 pictures exported, 0 failed\n")) << err.str();
        }
        EXPECT_EQ(out.str(), "");
    }
    // A short or a quiet batch shows none, even on a terminal.
    options.Inputs.resize(3);
    options.Quiet = true;
    std::ostringstream out;
    std::ostringstream err;
    cli::DriverStreams streams{out, err, true};
    ASSERT_EQ(cli::RunConverter(options, streams), cli::ExitSuccess);
    EXPECT_EQ(err.str(), "");
}

} // namespace
} // namespace dithora::test
