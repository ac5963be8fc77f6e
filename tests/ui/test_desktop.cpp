// The program as a desktop program: its command line, dropped files, menu shortcuts, the export
// dialog's font and where the start-up picture comes from.

#include "ui_fixture.h"

#include "ui/command_line.h"
#include "ui/startup_picture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QMimeData>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <sys/stat.h>

namespace dithora::test {
namespace {

namespace fs = std::filesystem;

// One argument list and what parsing must yield. The four results are checked independently, since
// one list can give several at once: -x a.bmp yields both an error and the picture a.bmp.
struct ArgumentsCase {
    const char* Name;
    std::vector<std::string> Args;
    bool Help, Version;
    std::optional<std::string> Picture;
    std::string Error;
};

class ProgramArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ProgramArgumentsTest, Parses) {
    const ArgumentsCase& c = GetParam();
    const ProgramArguments parsed = ParseProgramArguments(c.Args);
    EXPECT_EQ(parsed.Help, c.Help);
    EXPECT_EQ(parsed.Version, c.Version);
    EXPECT_EQ(parsed.Picture, c.Picture);
    EXPECT_EQ(parsed.Error, c.Error);
}

// The last argument turns Name into the test's name, which googletest requires to be unique and
// made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramArgumentsTest,
    ::testing::Values(
        ArgumentsCase{"None", {}, false, false, std::nullopt, ""},
        ArgumentsCase{"Picture", {"a.bmp"}, false, false, "a.bmp", ""},
        ArgumentsCase{"DashIsAFileName", {"-"}, false, false, "-", ""},
        ArgumentsCase{"Help", {"--help"}, true, false, std::nullopt, ""},
        ArgumentsCase{"ShortHelp", {"-h"}, true, false, std::nullopt, ""},
        ArgumentsCase{"Version", {"--version"}, false, true, std::nullopt, ""},
        // Help is found wherever it stands, even beside a bad argument.
        ArgumentsCase{
            "HelpAfterError", {"--bogus", "--help"}, true, false, std::nullopt, "unknown option '--bogus'"},
        ArgumentsCase{"UnknownOption", {"-x", "a.bmp"}, false, false, "a.bmp", "unknown option '-x'"},
        // What a terminal would obey is spelt out, C1 controls included.
        ArgumentsCase{"ControlsInAnOption",
                      {"-\x1b]0;x\a\xc2\x9b"},
                      false,
                      false,
                      std::nullopt,
                      "unknown option '-\\x1b]0;x\\x07\\u009b'"},
        ArgumentsCase{"TwoPictures", {"a.bmp", "b.bmp"}, false, false, "a.bmp", "one picture at most, got 2"},
        ArgumentsCase{"OptionsEnd", {"--", "--help"}, false, false, "--help", ""}),
    [](const ::testing::TestParamInfo<ArgumentsCase>& param) { return std::string(param.param.Name); });

TEST(ProgramTextsTest, HelpNamesEveryOptionAndVersionTheRelease) {
    const std::string help = ProgramHelpText();
    for (const char* option : {"--help", "-h", "--version", "PICTURE", "Exit status"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(ProgramVersionText(), std::string("dithora ") + DITHORA_VERSION + "\n");
}

using CommandLinePictureTest = UiTest;

// The start-up picture is opened first and the named one after it; their different sizes, 128 x 64
// and 100 x 50, show which of them is on display at the end.
TEST_F(CommandLinePictureTest, NamedPictureOpensAfterTheStartupPicture) {
    WritePicture("qorlogo.bmp", Ramp(128, 64));
    const std::string picture = WritePicture("named.bmp", Ramp(100, 50));
    // Makes RunProgram return once the window has been shown, instead of waiting for a user to
    // quit.
    app->QuitAfterFirstShow = true;
    EXPECT_EQ(RunProgram(*app, picture), 0);
    EXPECT_TRUE(dialogs.Errors.empty());
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_TRUE(Form1->Visible());
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "100 x 50");
    // One level per pixel: 100 * 50 = 5000, where the start-up picture would leave 128 * 64 =
    // 8192.
    EXPECT_EQ(Form1->LevelData.size(), 5000u);
    EXPECT_EQ(Form1->MagGlassImage->Left(), 367);
    // The open dialog starts at it, as after choosing it there.
    Form1->Open1->Click();
    ASSERT_EQ(dialogs.OpenRequests.size(), 1u);
    EXPECT_EQ(dialogs.OpenRequests[0].FileName, picture);
    Form1->Close();
}

TEST_F(CommandLinePictureTest, PipesAndDevicesAreRefusedRatherThanWaitedOn) {
    WritePicture("qorlogo.bmp", Ramp(128, 64));
    // Nobody writes to the pipe: reading it would wait for good.
    const std::string fifo = PathOf("waiting.bmp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The two would hang a reader in opposite ways: the pipe never delivers a byte, /dev/zero
    // never stops delivering them.
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        dialogs.Errors.clear();
        app->QuitAfterFirstShow = true;
        EXPECT_EQ(RunProgram(*app, path), 0);
        EXPECT_EQ(dialogs.Errors,
                  (std::vector<Shown>{
                      {"Cannot open file " + path + " (a pipe or device, not a regular file)", "Dithora"}}));
        EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "128 x 64");
        Form1->Close();
    }
}

// A named picture that cannot be opened costs one error message only: the exit status stays 0, the
// window is shown and the start-up picture remains.
TEST_F(CommandLinePictureTest, BadNamedPictureIsReportedAndTheStartupPictureStays) {
    WritePicture("qorlogo.bmp", Ramp(128, 64));
    const std::string missing = PathOf("missing.bmp");
    app->QuitAfterFirstShow = true;
    EXPECT_EQ(RunProgram(*app, missing), 0);
    EXPECT_EQ(dialogs.Errors, (std::vector<Shown>{{"Cannot open file " + missing, "Dithora"}}));
    EXPECT_TRUE(Form1->Visible());
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "128 x 64");
    Form1->Close();
}

// Unlike a missing file, which is reported through ShowError, an empty one is answered through
// ShowMessage, with the same text and caption that a dropped empty file gives.
TEST_F(CommandLinePictureTest, RefusedNamedPictureGivesTheOpenMessage) {
    WritePicture("qorlogo.bmp", Ramp(128, 64));
    app->QuitAfterFirstShow = true;
    EXPECT_EQ(RunProgram(*app, WriteBytes("empty.bmp", "")), 0);
    EXPECT_EQ(dialogs.Messages, (std::vector<Shown>{{"Out of memory! Cannot load image!", "Error!"}}));
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "128 x 64");
    Form1->Close();
}

// Feeds drag and drop events straight to the main window, without moving a real pointer, and
// builds the kind of data a file manager offers.
class DropTest : public UiTest {
protected:
    // Drags data over the main window's client area and, when the window takes it, drops it there.
    // Whether the window took the drag.
    bool Drop(QMimeData& data) {
        QWidget* window = Form1->Widget();
        const QPoint at(300, 150);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once and returns after the handler has run, so the accepted flag
        // can be read on the next line.
        QApplication::sendEvent(window, &enter);
        // Qt sends no drop to a widget that refused the drag, so the helper stops here as well.
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        return drop.isAccepted();
    }
    // Packs paths as local file URLs, in the given order. The caller owns the result and must keep
    // it alive during Drop, since the events only point to it.
    static std::unique_ptr<QMimeData> Files(const std::vector<std::string>& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const auto& path : paths) {
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        }
        data->setUrls(urls);
        return data;
    }
};

TEST_F(DropTest, DroppedPictureOpensAsFromTheMenu) {
    CreateWindows();
    Form1->Show();
    const std::string picture = WritePicture("dropped.bmp", Ramp(100, 50));
    const auto data = Files({picture});
    EXPECT_TRUE(Drop(*data));
    EXPECT_TRUE(dialogs.Errors.empty());
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_TRUE(dialogs.OpenRequests.empty()); // no dialog: the drop names the file
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "100 x 50");
    EXPECT_EQ(Form1->DestinationImage->Width(), 100);
    EXPECT_EQ(Form1->MagGlassImage->Left(), 367);
    Form1->Open1->Click();
    ASSERT_EQ(dialogs.OpenRequests.size(), 1u);
    EXPECT_EQ(dialogs.OpenRequests[0].FileName, picture);
}

TEST_F(DropTest, DroppedBadFilesGiveTheOpenMessagesAndChangeNothing) {
    CreateWindows();
    Form1->Show();
    // A copy taken before the drops, so the final comparison would notice levels changed by a load
    // that failed halfway.
    const auto levels = Form1->LevelData;
    // Ten bytes with the right BM signature, but ending inside the 14-byte file header, so reading
    // runs out of data. The empty file fails in another way, and the two are told apart by where
    // their messages land.
    const auto shortFile = Files({WriteBytes("short.bmp", "BM12345678")});
    const auto emptyFile = Files({WriteBytes("empty.bmp", "")});
    // Both drops are accepted although the files are bad: acceptance does not depend on the
    // contents, whose faults are reported by message when the picture is opened.
    EXPECT_TRUE(Drop(*shortFile));
    EXPECT_TRUE(Drop(*emptyFile));
    EXPECT_EQ(dialogs.Errors, (std::vector<Shown>{{"Stream read error", "Dithora"}}));
    EXPECT_EQ(dialogs.Messages, (std::vector<Shown>{{"Out of memory! Cannot load image!", "Error!"}}));
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "128 x 64");
    EXPECT_EQ(Form1->LevelData, levels);
}

TEST_F(DropTest, AnythingButOneLocalFileIsRefusedSilently) {
    CreateWindows();
    Form1->Show();
    const std::string a = WritePicture("a.bmp", Ramp(100, 50));
    const std::string b = WritePicture("b.bmp", Ramp(60, 30));
    fs::create_directory(PathOf("folder"));
    // Each entry breaks one condition: it carries text instead of a URL, names two files, names a
    // folder, names a file that is not there, or points to another host. The two pictures do
    // exist, so opening either would show in the status bar.
    std::vector<std::unique_ptr<QMimeData>> refused;
    refused.push_back(std::make_unique<QMimeData>());
    refused.back()->setText(QString::fromStdString(a)); // a path as text, not a file
    refused.push_back(Files({a, b}));
    refused.push_back(Files({PathOf("folder")}));
    refused.push_back(Files({PathOf("gone.bmp")}));
    refused.push_back(std::make_unique<QMimeData>());
    refused.back()->setUrls({QUrl(QStringLiteral("https://example.org/a.bmp"))});
    for (const auto& data : refused) {
        EXPECT_FALSE(Drop(*data)) << data->text().toStdString();
    }
    EXPECT_TRUE(dialogs.Errors.empty());
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "128 x 64");
}

using ShortcutTest = UiTest;

TEST_F(ShortcutTest, MenuShowsTheShortcutsAndTheCaptionsStay) {
    CreateWindows();
    EXPECT_EQ(Form1->Open1->ShortCut(), "Ctrl+O");
    EXPECT_EQ(Form1->Export1->ShortCut(), "Ctrl+E");
    EXPECT_EQ(Form1->Exit1->ShortCut(), "Ctrl+Q");
    EXPECT_EQ(Form1->Open1->Caption(), "&Open...");
    EXPECT_EQ(Form1->Export1->Caption(), "&Export");
    EXPECT_EQ(Form1->Exit1->Caption(), "E&xit");
    // The menu draws the key beside the caption from the action's shortcut.
    EXPECT_EQ(Form1->Open1->Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    for (TMenuItem* item : {Form1->Monochome2colors1, Form1->StandardGrayscale1, Form1->EnhancedGrayscale1}) {
        EXPECT_EQ(item->ShortCut(), "");
    }
}

TEST_F(ShortcutTest, KeysRunTheirCommands) {
    CreateWindows();
    Form1->Show();
    QWidget* window = Form1->Widget();
    // Qt matches a window's shortcuts only while that window is active, so the keys below would go
    // nowhere without this and the wait that follows.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    const std::string picture = WritePicture("keyed.bmp", Ramp(100, 50));
    // The answer has to be queued first: the key is handled before keyClick returns, and an empty
    // queue would mean a cancelled dialog.
    dialogs.OpenAnswers.push_back(FileDialogResult{picture, 1});
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs.OpenRequests.size(), 1u);
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "100 x 50");

    // No script is queued, so the fake dialog ends at once with mrNone and only the run itself is
    // counted.
    QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(dialogs.ModalRuns, 1);

    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(Form1->Visible());
}

using ExportFontTest = UiTest;

// Whether every radio text of the group, measured in the font its button draws with, fits beside
// the mark inside the group's frame.
void ExpectTextsFit(const TRadioGroup& group) {
    const auto* box = static_cast<const QGroupBox*>(group.Widget());
    // QRect::right() is the last coordinate inside, not the edge past it: a rectangle at 0 of
    // width 100 gives 99. That is why the last comparison allows right + 1.
    const int right = box->contentsRect().right();
    for (int i = 0; i < static_cast<int>(group.Items().size()); ++i) {
        const auto* button = static_cast<const QRadioButton*>(group.ItemWidget(i));
        const QString text = QString::fromStdString(group.Items()[static_cast<std::size_t>(i)]);
        const QStyle* style = button->style();
        // A radio button draws its indicator, a gap and then the text, so the first two come off
        // the room the text has.
        const int mark = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                         style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
        const int textWidth = QFontMetrics(button->font()).horizontalAdvance(text);
        EXPECT_LE(mark + textWidth, button->width())
            << text.toStdString() << " in " << QFontInfo(button->font()).family().toStdString() << " "
            << QFontInfo(button->font()).pixelSize() << " px";
        EXPECT_LE(button->geometry().left() + mark + textWidth, right + 1) << text.toStdString();
    }
}

TEST_F(ExportFontTest, RadioTextsFitTheirGroupsInTheFontUsed) {
    CreateWindows();
    ExpectTextsFit(*ExportForm->RadioGroupExportOptions);
    ExpectTextsFit(*ExportForm->RadioGroupAsmFormat);
    // Not shrunk further than needed: at most the designed 11 pixels, and readable.
    const QFontInfo used(ExportForm->RadioGroupExportOptions->ItemWidget(0)->font());
    EXPECT_LE(used.pixelSize(), 11);
    EXPECT_GE(used.pixelSize(), 8);
}

// The wider face every Debian system has (fonts-dejavu-core), as on a desktop without the condensed
// cut; and a face too wide to fit, which stops at the smallest size.
TEST_F(ExportFontTest, WiderFacesShrinkUntilTheTextsFit) {
    CreateWindows();
    ExportForm->FitFont(TFont{"DejaVu Sans", -11, false});
    ExpectTextsFit(*ExportForm->RadioGroupExportOptions);
    ExpectTextsFit(*ExportForm->RadioGroupAsmFormat);
    // A substituted face would make the fit above meaningless, so the family in use must be the
    // one requested.
    EXPECT_EQ(QFontInfo(ExportForm->RadioGroupExportOptions->ItemWidget(0)->font()).family(),
              QStringLiteral("DejaVu Sans"));

    ExportForm->FitFont(TFont{"DejaVu Sans Mono", -11, false});
    EXPECT_EQ(ExportForm->RadioGroupExportOptions->ItemWidget(0)->font().pixelSize(), 8);
}

class StartupPictureTest : public UiTest {
protected:
    // A program file inside an install tree under the test's folder, with or without the installed
    // start-up picture beside it.
    std::string InstalledProgram(bool withPicture) {
        fs::create_directories(PathOf("prefix/bin"));
        if (withPicture) {
            fs::create_directories(PathOf("prefix/share/dithora"));
            WritePicture("prefix/share/dithora/qorlogo.bmp", Ramp(128, 64));
        }
        // Only the path is handed over; no program file is created there, so the lookup has to
        // work from the path alone.
        return PathOf("prefix/bin/dithora");
    }
};

TEST_F(StartupPictureTest, CurrentFolderFirstThenTheInstalledCopy) {
    const std::string program = InstalledProgram(true);
    // The expected path is normalised as text, without dot parts, because the results are compared
    // as strings and not as files.
    const std::string installed =
        fs::path(PathOf("prefix/share/dithora/qorlogo.bmp")).lexically_normal().string();
    // The test's folder holds no qorlogo.bmp yet, so the installed copy is found; once one exists
    // there, it wins over the installed copy.
    EXPECT_EQ(FindStartupPicture(program), installed);
    EXPECT_EQ(FindStartupPicture(""), "qorlogo.bmp");
    WriteBytes("qorlogo.bmp", ""); // even a broken one: its error is the one to show
    EXPECT_EQ(FindStartupPicture(program), "qorlogo.bmp");
}

// Even when neither file exists, the answer is a usable name and not an empty string.
TEST_F(StartupPictureTest, NeitherGivesTheCurrentFolderName) {
    EXPECT_EQ(FindStartupPicture(InstalledProgram(false)), "qorlogo.bmp");
}

} // namespace
} // namespace dithora::test
