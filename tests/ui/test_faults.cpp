// Faults met through the windows: the disk changing or filling up while an export runs, and start-up
// pictures that are broken in ways a short header doesn't show.

#include "disk_faults.h"
#include "tests/support/bmp_bytes.h"
#include "ui_fixture.h"

#include "export/export_command.h"

#include <QApplication>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <utility>

namespace dithora::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct ExportCase {
    const char* Name;
    TExportTarget Target;
    bool Rle;
};

class ExportDiskFaultTest : public UiTest, public ::testing::WithParamInterface<ExportCase> {
protected:
    void SetUp() override {
        UiTest::SetUp();
        app->SetDialogHost(&host);
        CreateWindows(100, 50);
        fs::create_directories(PathOf("pics"));
        const std::string name = GetParam().Target == TargetTextFile ? "logo.asm" : "logo.bin";
        target = PathOf("pics/" + name);
        WriteBytes("pics/" + name, previous);
    }

    // File, Export; the dialog chooses the case's target and RLE setting and presses Ok. The dialog's
    // modal result when it closed.
    int ExportThroughTheDialog() {
        host.SaveAnswers.push_back(FileDialogResult{target, 1});
        int result = -1;
        const ExportCase c = GetParam();
        host.ModalScripts.push_back([&result, c](TForm& form) {
            ExportForm->RadioGroupExportOptions->SetItemIndex(c.Target);
            ExportForm->RLEcompressedCheckbox->SetChecked(c.Rle);
            ExportForm->Button1->Click();
            result = form.ModalResult();
        });
        Form1->Export1->Click();
        return result;
    }

    DiskChangingDialogs host;
    std::string target;
    // Longer than any of the exports, so a partial overwrite would show.
    const std::string previous = std::string(9000, 'p') + "the file the user had";
};

// The folder is moved away (with the file in it) after the dialog answered: the export must not
// recreate the folder nor write anywhere else; the moved file keeps its bytes.
TEST_P(ExportDiskFaultTest, FolderMovedAwayDuringTheDialog) {
    host.WhileSaveDialogOpen = [this] { fs::rename(PathOf("pics"), PathOf("moved")); };
    EXPECT_EQ(ExportThroughTheDialog(), mrOk);
    EXPECT_EQ(host.Messages,
              (std::vector<Shown>{{"There was an error opening the file for writing operations", "Oops!"}}));
    EXPECT_TRUE(host.Errors.empty());
    EXPECT_FALSE(fs::exists(PathOf("pics")));
    EXPECT_EQ(NamesIn(PathOf("moved")), std::vector<std::string>{fs::path(target).filename().string()});
    EXPECT_EQ(ReadFile(PathOf("moved/" + fs::path(target).filename().string())), previous);
}

// The disk fills up part way: the writing message, the old file whole, no temporary file beside it,
// the dialog closed; with room again the same export goes through.
TEST_P(ExportDiskFaultTest, FullDiskKeepsTheOldFile) {
    std::optional<FullDisk> fullDisk;
    host.WhileSaveDialogOpen = [&fullDisk] { fullDisk.emplace(100); };
    const int result = ExportThroughTheDialog();
    fullDisk.reset();
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(host.Messages,
              (std::vector<Shown>{{"There was an error writing the file " + target, "Oops!"}}));
    EXPECT_TRUE(host.Errors.empty());
    EXPECT_EQ(ReadFile(target), previous);
    EXPECT_EQ(NamesIn(PathOf("pics")), std::vector<std::string>{fs::path(target).filename().string()});

    EXPECT_EQ(ExportThroughTheDialog(), mrOk);
    ASSERT_EQ(host.Messages.size(), 2u);
    EXPECT_EQ(host.Messages[1].Caption, "Completed..");
    const ExportChoices choices{GetParam().Target, DialectZ80, 100 / 8};
    EXPECT_EQ(ReadFile(target), BuildExport(*Form1, choices).Data);
    EXPECT_GT(ReadFile(target).size(), 100u); // the limit did bite the first time
}

INSTANTIATE_TEST_SUITE_P(Targets, ExportDiskFaultTest,
                         ::testing::Values(ExportCase{"TextPlain", TargetTextFile, false},
                                           ExportCase{"TextRle", TargetTextFile, true},
                                           ExportCase{"BinaryPlain", TargetBinaryFile, false},
                                           ExportCase{"BinaryRle", TargetBinaryFile, true}),
                         [](const ::testing::TestParamInfo<ExportCase>& param) {
                             return std::string(param.param.Name);
                         });

struct StartupCase {
    const char* Name;
    std::string Content; // empty: a folder named like the picture
    const char* Message;
};

class StartupFaultTest : public UiTest, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(StartupFaultTest, ShowsTheErrorAndEndsWithoutWindows) {
    const StartupCase c = GetParam();
    if (c.Content.empty()) {
        fs::create_directory(PathOf("qorlogo.bmp"));
    } else {
        WriteBytes("qorlogo.bmp", c.Content);
    }
    app->QuitAfterFirstShow = true; // a wrongly entered loop returns at once instead of hanging
    EXPECT_EQ(RunProgram(*app), 1);
    EXPECT_EQ(dialogs.Errors, (std::vector<Shown>{{c.Message, "Dithora"}}));
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(Form2, nullptr);
    EXPECT_EQ(ExportForm, nullptr);
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(widget->isVisible()) << widget->windowTitle().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, StartupFaultTest,
    ::testing::Values(
        // 128 x 64 rows of 384 bytes: one byte short of the last row's pixels.
        StartupCase{"PixelsCutShort", Bmp24Bytes(128, 64, 384 * 64 - 1), "Stream read error"},
        StartupCase{"HeaderOnly", Bmp24Bytes(128, 64, 0), "Stream read error"},
        StartupCase{"HugeDeclaredSize", Bmp24Bytes(60000, 60000, 16), "Bitmap image is not valid"},
        StartupCase{"ZeroWidth", Bmp24Bytes(0, 64, 0), "Bitmap image is not valid"},
        StartupCase{"Folder", {}, "Cannot open file qorlogo.bmp"}),
    [](const ::testing::TestParamInfo<StartupCase>& param) { return std::string(param.param.Name); });

} // namespace
} // namespace dithora::test
