#pragma once
// Level pictures and a scripted ExportHost for the export tests.

#include "export/export_command.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace dithora::test {

// A picture that owns its level indices.
struct Picture {
    int Width = 0;
    int Height = 0;
    int Colors = 2;
    std::vector<std::uint8_t> Levels;

    ExportPicture View(bool rle) const { return {Width, Height, Colors, rle, Levels}; }
};

inline Picture Flat(int width, int height, int colors, std::uint8_t level) {
    return {width, height, colors,
            std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), level)};
}

// Flat areas (long runs), a gradient and noise, so that every level, literals and runs show.
inline Picture Mixed(int width, int height, int colors, unsigned seed) {
    Picture picture = Flat(width, height, colors, 0);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t level = 0;
            if (y < height / 3) {
                level = 0;
            } else if (y < 2 * height / 3) {
                level = static_cast<std::uint8_t>(x * colors / width);
            } else {
                level = static_cast<std::uint8_t>(random() % static_cast<unsigned>(colors));
            }
            picture.Levels[static_cast<std::size_t>(y * width + x)] = level;
        }
    }
    return picture;
}

inline ExportChoices Choices(int target, int dialect, int bytesPerLine) {
    ExportChoices choices;
    // Casts, so that a test can also hand over values outside the enumerations.
    choices.ExportTarget = static_cast<TExportTarget>(target);
    choices.AsmDialect = static_cast<TAsmDialect>(dialect);
    choices.BytesPerLine = bytesPerLine;
    return choices;
}

// Answers the save dialog with a fixed path (or cancels), records every call.
class FakeHost : public ExportHost {
public:
    std::optional<std::string> DialogAnswer;
    bool ClipboardFails = false;

    struct DialogCall {
        std::string Filter, DefaultExt;
    };
    std::vector<DialogCall> Dialogs;
    std::vector<std::string> Clipboard;
    std::vector<UserMessage> Messages;

    std::optional<std::string> RunSaveDialog(const std::string& filter,
                                             const std::string& defaultExt) override {
        Dialogs.push_back({filter, defaultExt});
        return DialogAnswer;
    }
    void SetClipboardText(const std::string& text) override {
        if (ClipboardFails) {
            throw std::runtime_error("Cannot open clipboard");
        }
        Clipboard.push_back(text);
    }
    void ShowMessage(const UserMessage& message) override { Messages.push_back(message); }
};

} // namespace dithora::test
