#pragma once
// Disk faults for the window tests: a dialog host under which the disk changes while the save dialog
// is open, and a full disk for the running process.

#include "fake_dialogs.h"
#include "tests/support/full_disk.h"

#include <functional>
#include <optional>
#include <utility>

namespace dithora::test {

// The fake dialog host, plus something that happens to the disk while the save dialog is open.
class DiskChangingDialogs : public FakeDialogs {
public:
    std::function<void()> WhileSaveDialogOpen;

    std::optional<FileDialogResult> RunSaveDialog(const FileDialogRequest& request) override {
        if (WhileSaveDialogOpen) {
            std::exchange(WhileSaveDialogOpen, {})();
        }
        return FakeDialogs::RunSaveDialog(request);
    }
};

} // namespace dithora::test
