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

    FakeDialogs dialogs;
    std::unique_ptr<TApplication> app;

private:
    ScratchFolder folder_{"dithora-ui"};
    std::filesystem::path previous_;
};

} // namespace dithora::test
