#pragma once
// A dialog host that records every message and answers every dialog from a script, so no test waits
// on a modal window.

#include "platform/clipboard.h"
#include "platform/dialog_host.h"
#include "platform/form.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dithora::test {

struct Shown {
    std::string Text;
    std::string Caption;
    friend bool operator==(const Shown&, const Shown&) = default;
};

class FakeDialogs : public DialogHost {
public:
    std::vector<Shown> Messages;
    std::vector<Shown> Errors;
    std::vector<FileDialogRequest> OpenRequests;
    std::vector<FileDialogRequest> SaveRequests;
    // Answers in order; an empty queue answers "cancelled".
    std::deque<std::optional<FileDialogResult>> OpenAnswers;
    std::deque<std::optional<FileDialogResult>> SaveAnswers;
    // What the user does inside each modal run, in order; the form is not shown.
    std::deque<std::function<void(TForm&)>> ModalScripts;
    int ModalRuns = 0;
    std::optional<std::string> Clipboard;
    bool ClipboardFails = false;

    void ShowMessage(const std::string& text, const std::string& caption) override {
        Messages.push_back({text, caption});
    }
    void ShowError(const std::string& text, const std::string& caption) override {
        Errors.push_back({text, caption});
    }
    std::optional<FileDialogResult> RunOpenDialog(const FileDialogRequest& request) override {
        OpenRequests.push_back(request);
        return Next(OpenAnswers);
    }
    std::optional<FileDialogResult> RunSaveDialog(const FileDialogRequest& request) override {
        SaveRequests.push_back(request);
        return Next(SaveAnswers);
    }
    int ShowModal(TForm& form) override {
        ++ModalRuns;
        form.SetModalResult(mrNone);
        if (!ModalScripts.empty()) {
            auto script = std::move(ModalScripts.front());
            ModalScripts.pop_front();
            script(form);
        }
        return form.ModalResult();
    }
    void SetClipboardText(const std::string& text) override {
        if (ClipboardFails) {
            throw EClipboardError();
        }
        Clipboard = text;
    }

private:
    static std::optional<FileDialogResult> Next(std::deque<std::optional<FileDialogResult>>& answers) {
        if (answers.empty()) {
            return std::nullopt;
        }
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace dithora::test
