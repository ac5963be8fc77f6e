/*
 * Runs the program's start with different start-up pictures and checks what it shows. The picture
 * qorlogo.bmp has to be in place before the program runs, since the start loads it. A readable
 * picture leads to the main window alone, a missing or damaged one to a single error and exit code
 * 1, and one of an unusual size is measured and cut to the limits.
 */
#include "ui_fixture.h"

#include <QApplication>
#include <QWidget>

namespace dithora::test {
namespace {

using StartupTest = UiTest;

// Qt lists hidden top-level widgets too, so it is their visibility that counts and not their
// presence.
bool AnyWindowVisible() {
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            return true;
        }
    }
    return false;
}

TEST_F(StartupTest, RunShowsOnlyTheMainWindow) {
    WritePicture("qorlogo.bmp", Ramp(128, 64));
    app->QuitAfterFirstShow = true;
    EXPECT_EQ(RunProgram(*app), 0);
    ASSERT_NE(Form1, nullptr);
    ASSERT_NE(Form2, nullptr);
    ASSERT_NE(ExportForm, nullptr);
    // All three windows exist after the start, but only the main one may be visible.
    EXPECT_TRUE(Form1->Visible());
    EXPECT_FALSE(Form2->Visible());
    EXPECT_FALSE(ExportForm->Visible());
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "128 x 64");
    EXPECT_TRUE(dialogs.Errors.empty());
    Form1->Close();
}

// One start that has to fail. An absent file and an empty one are different cases with different
// messages, hence the optional content.
struct FailureCase {
    const char* Name;
    std::optional<std::string> Content; // nothing: no file at all
    const char* Message;
};

class StartupFailureTest : public UiTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailureTest, ShowsTheErrorAndNeverShowsAWindow) {
    const FailureCase c = GetParam();
    if (c.Content) {
        WriteBytes("qorlogo.bmp", *c.Content);
    }
    app->QuitAfterFirstShow = true; // a wrongly entered loop returns at once instead of hanging
    // Exit code 1 tells a failed start from the 0 of a normal one.
    EXPECT_EQ(RunProgram(*app), 1);
    EXPECT_EQ(dialogs.Errors, (std::vector<Shown>{{c.Message, "Dithora"}}));
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(dialogs.ModalRuns, 0);
    EXPECT_EQ(Form2, nullptr);      // its constructor failed
    EXPECT_EQ(ExportForm, nullptr); // never created
    EXPECT_FALSE(AnyWindowVisible());
}

// The length 6 is given because the zero bytes would otherwise end the string early. The last
// picture is 72 bytes long, so it is refused for its content and not for being short.
INSTANTIATE_TEST_SUITE_P(
    Pictures, StartupFailureTest,
    ::testing::Values(FailureCase{"Missing", std::nullopt, "Cannot open file qorlogo.bmp"},
                      FailureCase{"Empty", std::string{}, "Out of memory! Cannot load image!"},
                      FailureCase{"Short", std::string("BM\x10\0\0\0", 6), "Stream read error"},
                      FailureCase{"NotABitmap", std::string("\x89PNG\r\n\x1a\n") + std::string(64, '\0'),
                                  "Bitmap image is not valid"}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.Name); });

struct StartupSizeCase {
    int Width, Height;
    const char* Status;
    int MagnifierLeft;
};

class StartupSizeTest : public UiTest, public ::testing::WithParamInterface<StartupSizeCase> {};

// A start-up picture of another size is admitted like an opened one instead of read past its rows.
TEST_P(StartupSizeTest, StartupPictureIsMeasured) {
    const StartupSizeCase c = GetParam();
    CreateWindows(c.Width, c.Height);
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), c.Status);
    EXPECT_EQ(Form1->SourceImage->Picture().Width(), Form1->ImageWidth);
    EXPECT_EQ(Form1->DestinationImage->Width(), Form1->ImageWidth);
    EXPECT_EQ(Form2->BigImagePreview->Picture().Height(), 2 * Form1->ImageHeight);
    // One level is kept for each pixel: 100 x 50 gives 5000.
    EXPECT_EQ(Form1->LevelData.size(), static_cast<std::size_t>(Form1->ImageWidth * Form1->ImageHeight));
    EXPECT_EQ(Form1->MagGlassImage->Left(), c.MagnifierLeft);
    EXPECT_EQ(Form1->ColorCount, 4);
}

// 300 x 200 is above both limits and is cut to 240 x 128.
INSTANTIATE_TEST_SUITE_P(Sizes, StartupSizeTest,
                         ::testing::Values(StartupSizeCase{128, 64, "128 x 64", 400},
                                           StartupSizeCase{100, 50, "100 x 50", 367},
                                           StartupSizeCase{300, 200, "240 x 128", 507}));

} // namespace
} // namespace dithora::test
