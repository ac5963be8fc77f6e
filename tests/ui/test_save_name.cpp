#include "ui_fixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <filesystem>

namespace dithora::test {
namespace {

using SaveNameTest = UiTest;

// File, Export with this target, answering the save dialog with answer (nothing: cancelled).
void ExportTo(FakeDialogs& dialogs, int target, const std::optional<std::string>& answer) {
    if (answer) {
        dialogs.SaveAnswers.push_back(FileDialogResult{*answer, 1});
    }
    dialogs.ModalScripts.push_back([target](TForm&) {
        ExportForm->RadioGroupExportOptions->SetItemIndex(target);
        ExportForm->Button1->Click();
    });
    Form1->Export1->Click();
}

TEST_F(SaveNameTest, SuggestsThePicturesNameInTheFolderOfTheLastExport) {
    CreateWindows();
    namespace fs = std::filesystem;
    fs::create_directories(PathOf("pictures"));
    fs::create_directories(PathOf("out"));
    const std::string coffee = WritePicture("pictures/coffee.bmp", Ramp(16, 8));
    const std::string tea = WritePicture("pictures/tea.bmp", Ramp(16, 8));
    struct Step {
        std::string Open;                  // a picture to open first, or nothing
        int Target;                        // export dialog item
        std::optional<std::string> Answer; // the save dialog's answer
        std::string Suggested;             // where the save dialog is asked to start
        std::string FileName;              // the name chosen last, as the dialog holds it
    };
    const std::vector<Step> steps = {
        // The start-up picture: its name alone, the folder left to the dialog; cancelling keeps nothing.
        {"", 0, std::nullopt, "qorlogo.asm", ""},
        {"", 2, std::nullopt, "qorlogo.bin", ""},
        // An opened picture: its own folder at first.
        {coffee, 0, PathOf("out/first.asm"), PathOf("pictures/coffee.asm"), ""},
        // The same picture again: the name chosen last, as designed.
        {"", 0, PathOf("out/first.asm"), "", PathOf("out/first.asm")},
        // Another target: the picture's name with that target's extension, in the last folder.
        {"", 2, PathOf("out/first.bin"), PathOf("out/coffee.bin"), PathOf("out/first.asm")},
        // A new picture: its name, in the folder of the last export.
        {tea, 2, std::nullopt, PathOf("out/tea.bin"), PathOf("out/first.bin")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Suggested);
        if (!step.Open.empty()) {
            OpenPicture(step.Open);
        }
        const std::size_t before = dialogs.SaveRequests.size();
        ExportTo(dialogs, step.Target, step.Answer);
        ASSERT_EQ(dialogs.SaveRequests.size(), before + 1);
        EXPECT_EQ(dialogs.SaveRequests.back().SuggestedFileName, step.Suggested);
        EXPECT_EQ(dialogs.SaveRequests.back().FileName, step.FileName);
    }
    EXPECT_TRUE(fs::exists(PathOf("out/first.asm")));
    EXPECT_TRUE(fs::exists(PathOf("out/first.bin")));
}

TEST_F(SaveNameTest, TheRealSaveDialogStartsAtTheSuggestionOverTheNameChosenLast) {
    QtDialogHost host;
    const std::string folder = PathOf("");
    struct Case {
        std::string FileName, Suggested, Selected;
    };
    const std::vector<Case> cases = {
        {PathOf("last.asm"), PathOf("coffee.asm"), PathOf("coffee.asm")},
        {PathOf("last.asm"), "", PathOf("last.asm")},
    };
    for (const Case& c : cases) {
        QString selected;
        QTimer::singleShot(0, [&selected] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog != nullptr) {
                selected = dialog->selectedFiles().value(0);
                dialog->reject();
            }
        });
        FileDialogRequest request;
        request.Filter = "Asm Files (*.asm)|*.asm";
        request.FileName = c.FileName;
        request.DefaultExt = ".asm";
        request.SuggestedFileName = c.Suggested;
        EXPECT_EQ(host.RunSaveDialog(request), std::nullopt);
        EXPECT_EQ(selected.toStdString(), c.Selected);
    }
}

} // namespace
} // namespace dithora::test
