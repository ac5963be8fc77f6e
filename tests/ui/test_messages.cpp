// Messages that say what and why: under the designed text, which stays as it is, the reason.
#include "picture_files.h"
#include "ui_fixture.h"

#include "pictures/vcl_errors.h"
#include "ui/load_failure.h"

#include <filesystem>
#include <unistd.h>

namespace dithora::test {
namespace {

// Records the reason shown under each text, beside what FakeDialogs records.
class ReasonDialogs : public FakeDialogs {
public:
    // Filled only by the two overrides below, so a message shown without a reason leaves these
    // lists alone. The export test relies on that to tell a good export from a failed one.
    std::vector<std::string> MessageReasons;
    std::vector<std::string> ErrorReasons;

    // Notes the reason, then hands text and caption to ShowMessage, which records them as it does
    // for other messages. One call therefore adds to both lists, and a test can compare text and
    // reason separately.
    void ShowMessageWithReason(const std::string& text, const std::string& caption,
                               const std::string& reason) override {
        MessageReasons.push_back(reason);
        ShowMessage(text, caption);
    }
    void ShowErrorWithReason(const std::string& text, const std::string& caption,
                             const std::string& reason) override {
        ErrorReasons.push_back(reason);
        ShowError(text, caption);
    }
};

// Puts the recording dialogs in place of the fixture's own, so answers and modal scripts have to
// be queued on reasons here.
class MessagesTest : public UiTest {
protected:
    // The base set-up comes first, since app is used right after it.
    void SetUp() override {
        UiTest::SetUp();
        app->SetDialogHost(&reasons);
    }
    // The answer is queued before the click, because the click runs the file dialog and the load
    // before it returns.
    void Open(const std::string& path) {
        reasons.OpenAnswers.push_back(FileDialogResult{path, 1});
        Form1->Open1->Click();
    }
    ReasonDialogs reasons;
};

TEST_F(MessagesTest, FailedExportAddsTheSystemsReasonAfterTheDesignedText) {
    CreateWindows();
    namespace fs = std::filesystem;
    // A folder under the export's name makes opening it for writing fail, while the folder
    // "missing" is not created, so the two cases fail for different reasons.
    fs::create_directories(PathOf("folder.asm"));
    struct Case {
        std::string Path;
        std::string Reason;
    };
    const std::vector<Case> cases = {
        {PathOf("missing/logo.asm"), "(No such file or directory)"},
        {PathOf("folder.asm"), "(Is a directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        // Both lists grow over the cases; with them emptied here, the comparisons with a
        // one-element list also show that each failure gives exactly one message.
        reasons.Messages.clear();
        reasons.MessageReasons.clear();
        reasons.SaveAnswers.push_back(FileDialogResult{c.Path, 1});
        reasons.ModalScripts.push_back([](TForm&) { ExportForm->Button1->Click(); });
        Form1->Export1->Click();
        EXPECT_EQ(
            reasons.Messages,
            (std::vector<Shown>{{"There was an error opening the file for writing operations", "Oops!"}}));
        EXPECT_EQ(reasons.MessageReasons, std::vector<std::string>{c.Reason});
    }
    // A good export gives its message with no reason.
    reasons.MessageReasons.clear();
    reasons.SaveAnswers.push_back(FileDialogResult{PathOf("good.asm"), 1});
    reasons.ModalScripts.push_back([](TForm&) { ExportForm->Button1->Click(); });
    Form1->Export1->Click();
    EXPECT_TRUE(reasons.MessageReasons.empty());
}

TEST_F(MessagesTest, PictureThatCantBeOpenedNamesTheFileAndWhy) {
    CreateWindows();
    std::filesystem::create_directories(PathOf("album.png"));
    JpegSpec spec;
    spec.Width = 64;
    spec.Height = 48;
    WriteJpegFile(PathOf("whole.jpg"), spec,
                  [](int x, int y, int c) { return static_cast<std::uint8_t>(x * y + c); });
    const std::string jpeg = ReadFile(PathOf("whole.jpg"));
    std::vector<Samples> rows(40, Samples(3 * 60, 0x80));
    WritePngFile(PathOf("whole.png"), 60, 40, PNG_COLOR_TYPE_RGB, 8, rows);
    const std::string png = ReadFile(PathOf("whole.png"));
    const std::string bmp = ReadFile(WritePicture("whole.bmp", Ramp(40, 30)));

    struct Case {
        std::string File;
        std::string Bytes; // written first unless the file is named only
        std::string Text;
        std::string Why;
    };
    // Taking 30 bytes off the PNG removes its 12-byte IEND chunk and 18 bytes before it. A cut BMP
    // has the same reason as the other two cut pictures but its own designed text, so text and
    // reason are checked apart.
    const std::vector<Case> cases = {
        {"notes.png", "a text file named as a picture\n", "Bitmap image is not valid",
         "not a picture: its first bytes are those of no BMP, PNG, JPEG or GIF file"},
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 2), "Bitmap image is not valid",
         "cut short: the file ends before the picture's data does"},
        {"cut.png", png.substr(0, png.size() - 30), "Bitmap image is not valid",
         "cut short: the file ends before the picture's data does"},
        {"cut.bmp", bmp.substr(0, bmp.size() / 2), "Stream read error",
         "cut short: the file ends before the picture's data does"},
        {"missing.png", "", "Cannot open file " + PathOf("missing.png"),
         "can't be read (No such file or directory)"},
        {"album.png", "", "Cannot open file " + PathOf("album.png"), "a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        // Empty Bytes means nothing is written: missing.png has to stay absent and album.png is
        // already a folder.
        if (!c.Bytes.empty()) {
            WriteBytes(c.File, c.Bytes);
        }
        reasons.Errors.clear();
        reasons.ErrorReasons.clear();
        Open(PathOf(c.File));
        EXPECT_EQ(reasons.Errors, (std::vector<Shown>{{c.Text, "Dithora"}}));
        EXPECT_EQ(reasons.ErrorReasons, std::vector<std::string>{PathOf(c.File) + ": " + c.Why});
        EXPECT_EQ(Form1->Caption(), "Dithora") << "nothing was opened";
    }
}

TEST_F(MessagesTest, UnreadableFileGivesTheSystemsReason) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "the superuser reads any file";
    }
    CreateWindows();
    const std::string path = WritePicture("locked.bmp", Ramp(8, 8));
    // This replaces the whole mode, the owner's read bit included, so even the user who wrote the
    // file is refused.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    Open(path);
    EXPECT_EQ(reasons.Errors, (std::vector<Shown>{{"Cannot open file " + path, "Dithora"}}));
    EXPECT_EQ(reasons.ErrorReasons, std::vector<std::string>{path + ": can't be read (Permission denied)"});
}

// No window or picture is needed: the exceptions are built here and passed straight in with a
// name. The limits' values are part of the expected text, so a changed limit has to be changed
// here too.
TEST(LoadFailureReason, LimitsAreNamedWithTheirValue) {
    EXPECT_EQ(LoadFailureReason("p.jpg", EJpegScanLimit()),
              "p.jpg: too large: JPEG image has more than 100 scans");
    EXPECT_EQ(LoadFailureReason("p.jpg", EJpegMemoryLimit()),
              "p.jpg: too large: JPEG image needs more than 320 MiB of memory to decode");
    EXPECT_EQ(LoadFailureReason("p.gif", EInvalidGraphic()),
              "p.gif: damaged, or a kind of picture this program doesn't read");
}

} // namespace
} // namespace dithora::test
