#pragma once
// A temporary working folder holding the start-up picture, an application with the fake dialog host,
// and the three windows created in the program's order.

#include "fake_dialogs.h"

#include "platform/bitmap.h"
#include "platform/bitmap_writer.h"
#include "ui/ExportWin.h"
#include "ui/bigbox.h"
#include "ui/mainwin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace dithora::testing {

// A left-to-right gray ramp with a darker lower half, so every level count gives every level.
inline TBitmap Ramp(int width, int height) {
    TBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int gray = width > 1 ? x * 255 / (width - 1) : 128;
            const int shaded = y < height / 2 ? gray : gray / 2;
            row[3 * x] = static_cast<std::uint8_t>(shaded);
            row[3 * x + 1] = static_cast<std::uint8_t>(shaded);
            row[3 * x + 2] = static_cast<std::uint8_t>(shaded);
        }
    }
    return bitmap;
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        folder_ = std::filesystem::temp_directory_path() /
                  ("dithora-ui-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(folder_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        app = std::make_unique<TApplication>(0, nullptr);
        app->SetDialogHost(&dialogs);
    }

    void TearDown() override {
        app.reset();
        Form1 = nullptr;
        Form2 = nullptr;
        ExportForm = nullptr;
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    std::string WritePicture(const std::string& name, const TBitmap& bitmap) const {
        SaveBmpToFile(bitmap, PathOf(name));
        return PathOf(name);
    }

    std::string WriteBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
        return PathOf(name);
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

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    FakeDialogs dialogs;
    std::unique_ptr<TApplication> app;

private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};

} // namespace dithora::testing
