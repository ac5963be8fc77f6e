#pragma once
// Every window that waits for the user (message boxes, error boxes, file dialogs, modal forms) and
// the clipboard go through this one seam. The program uses the Qt implementation; tests install
// their own so that nothing ever blocks on a real modal window.

#include <optional>
#include <string>

namespace dithora {

class TForm;

// What a file dialog is asked to show. Filter is in the "Text (*.txt)|*.txt|All (*.*)|*.*" form;
// FilterIndex counts from 1 (0 also means the first filter).
struct FileDialogRequest {
    std::string Filter;
    int FilterIndex = 1;
    std::string FileName;
    std::string DefaultExt;
    // When not empty, the dialog starts at this name (and its folder) instead of at FileName.
    std::string SuggestedFileName;
};

struct FileDialogResult {
    std::string FileName;
    int FilterIndex = 1;
};

class DialogHost {
public:
    virtual ~DialogHost() = default;
    // A message box with OK and Cancel; which one is pressed is not reported.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // An error box with one OK button.
    virtual void ShowError(const std::string& text, const std::string& caption) = 0;
    // The same boxes with a second text under the first: why it happened. A host that shows one text
    // shows the first alone.
    virtual void ShowMessageWithReason(const std::string& text, const std::string& caption,
                                       const std::string& reason) {
        (void)reason;
        ShowMessage(text, caption);
    }
    virtual void ShowErrorWithReason(const std::string& text, const std::string& caption,
                                     const std::string& reason) {
        (void)reason;
        ShowError(text, caption);
    }
    // A file-open dialog with a picture preview; nothing if cancelled.
    virtual std::optional<FileDialogResult> RunOpenDialog(const FileDialogRequest& request) = 0;
    // A save dialog that replaces an existing file without asking; nothing if cancelled.
    virtual std::optional<FileDialogResult> RunSaveDialog(const FileDialogRequest& request) = 0;
    // Shows the form modally and returns its ModalResult once it has closed.
    virtual int ShowModal(TForm& form) = 0;
    // Puts plain text on the clipboard; throws EClipboardError("Cannot open clipboard") on failure.
    virtual void SetClipboardText(const std::string& text) = 0;
};

// The real dialogs, message boxes and clipboard of the running Qt application.
class QtDialogHost : public DialogHost {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void ShowError(const std::string& text, const std::string& caption) override;
    void ShowMessageWithReason(const std::string& text, const std::string& caption,
                               const std::string& reason) override;
    void ShowErrorWithReason(const std::string& text, const std::string& caption,
                             const std::string& reason) override;
    std::optional<FileDialogResult> RunOpenDialog(const FileDialogRequest& request) override;
    std::optional<FileDialogResult> RunSaveDialog(const FileDialogRequest& request) override;
    int ShowModal(TForm& form) override;
    void SetClipboardText(const std::string& text) override;
};

} // namespace dithora
