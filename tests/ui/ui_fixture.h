#pragma once
// A temporary working folder holding the start-up picture, an application with the fake dialog host,
// and the three windows created in the program's order.

#include "fake_dialogs.h"

#include "pictures/bitmap.h"
#include "pictures/bitmap_writer.h"
#include "platform/inspect.h"
#include "tests/support/files.h"
#include "tests/support/pictures.h"
#include "tests/support/scratch_folder.h"
#include "ui/ExportWin.h"
#include "ui/ScreenGraysWin.h"
#include "ui/bigbox.h"
#include "ui/export_options.h"
#include "ui/mainwin.h"

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dithora::test {

// What the window system has been given of a shown control: its pixels in its window's backing
// store, as the offscreen platform hands them out, in QImage::Format_RGB32. Unlike a grab, which
// paints the control afresh, this is what the last paints and flushes left.
inline QImage WindowPixels(const TControl& control) {
    QWidget* widget = control.Widget();
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The built dithora-convert, quiet, with these arguments, each quoted for sh.
inline std::string ConvertCommand(const std::vector<std::string>& arguments) {
    std::string command = ShellQuoted(DITHORA_CONVERT_PATH) + " -q";
    for (const std::string& argument : arguments) {
        command += ' ';
        command += ShellQuoted(argument);
    }
    return command;
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.Path);
        app = std::make_unique<TApplication>(0, nullptr);
        app->SetDialogHost(&dialogs);
    }

    void TearDown() override {
        app.reset();
        Form1 = nullptr;
        Form2 = nullptr;
        ExportForm = nullptr;
        std::filesystem::current_path(previous_);
    }

    std::string PathOf(const std::string& name) const { return folder_.PathOf(name); }

    std::string WritePicture(const std::string& name, const TBitmap& bitmap) const {
        SaveBmpToFile(bitmap, PathOf(name));
        return PathOf(name);
    }

    std::string WriteBytes(const std::string& name, const std::string& bytes) const {
        return folder_.Write(name, bytes);
    }

    // The three windows in the program's order, with a start-up picture of the given size.
    void CreateWindows(int width = 128, int height = 64) {
        WritePicture("qorlogo.bmp", Ramp(width, height));
        app->CreateForm(Form1);
        app->CreateForm(Form2);
        app->CreateForm(ExportForm);
    }

    // File, Open... choosing path in the open dialog.
    void OpenPicture(const std::string& path) {
        dialogs.OpenAnswers.push_back(FileDialogResult{path, 1});
        Form1->Open1->Click();
    }

    // File, Export with the export dialog's own choices (target 0 text file, 1 clipboard, 2 binary);
    // path answers the save dialog.
    void ExportWith(int target, int dialect, bool rle, const std::string& path, bool zx0 = false) {
        if (target != 1) {
            dialogs.SaveAnswers.push_back(FileDialogResult{path, 1});
        }
        dialogs.ModalScripts.push_back([target, dialect, rle, zx0](TForm&) {
            ExportForm->RadioGroupExportOptions->SetItemIndex(target);
            ExportForm->RadioGroupAsmFormat->SetItemIndex(dialect);
            ExportForm->RLEcompressedCheckbox->SetChecked(rle);
            ExportForm->Zx0CompressedCheckbox->SetChecked(zx0);
            ExportForm->Button1->Click();
        });
        Form1->Export1->Click();
    }

    // Image, Screen grays... with the preset item chosen, or with preset 0 the lists typed, then Ok.
    void ChooseGrays(int preset, const std::string& shades, const std::string& codes) {
        dialogs.ModalScripts.push_back([=](TForm& shown) {
            auto& form = dynamic_cast<TScreenGraysForm&>(shown);
            if (preset > 0) {
                form.ComboPreset->SetItemIndex(preset);
            } else {
                form.EditShades->SetText(shades);
                form.EditCodes->SetText(codes);
            }
            form.ButtonOk->Click();
        });
        Form1->ScreenGrays1->Click();
    }

    FakeDialogs dialogs;
    std::unique_ptr<TApplication> app;

private:
    ScratchFolder folder_{"dithora-ui"};
    std::filesystem::path previous_;
};

} // namespace dithora::test
