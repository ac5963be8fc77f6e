#pragma once
// Disk faults for the window tests: a dialog host under which the disk changes while the save dialog
// is open, and a full disk for the running process.

#include "fake_dialogs.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <utility>

namespace dithora::testing {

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

// A full disk for this process: file writes past `bytes` fail with EFBIG (SIGXFSZ ignored). The
// limit and the signal's disposition are restored when this object goes.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previousLimit_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previousLimit_;
        limit.rlim_cur = std::min(bytes, previousLimit_.rlim_max);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &previousLimit_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit previousLimit_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

} // namespace dithora::testing
