#pragma once
// The application object: initialises the toolkit, creates and owns the forms, runs the message
// loop, and shows errors and message boxes through its dialog host.

#include "platform/dialog_host.h"

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

class QApplication;

namespace dithora {

class TForm;

class TApplication {
public:
    // Starts Qt's application object unless one is running already.
    TApplication(int argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void Initialize() {}
    // The command-line arguments the toolkit left after taking its own, without the program name.
    std::vector<std::string> Arguments() const;
    // The full path of the program's executable file.
    std::string ExeName() const;
    // The caption of error boxes.
    std::string Title = "Dithora";

    // Creates a form of class T, owned by the application. reference points at the form before its
    // constructor runs, so the constructor can already reach the form through it; if the
    // constructor throws, reference is null again and the exception travels on.
    template <class T> void CreateForm(T*& reference);

    // The first form created.
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
    // Shows the main form and runs the message loop until it closes.
    void Run();
    // Ends the message loop.
    void Terminate();
    // When set, Run returns as soon as the main form has been shown and painted.
    bool QuitAfterFirstShow = false;
    // Queues an action to run inside the message loop (inside the guard) after delayMs.
    void Post(std::function<void()> action, int delayMs = 0);

    // The error box: the exception's message, one OK button, captioned with Title.
    // reason, when given, goes under the error's text.
    void ShowException(const std::exception& error, const std::string& reason = {});
    // A message box with OK and Cancel; the choice is ignored.
    void MessageBox(const std::string& text, const std::string& caption, const std::string& reason = {});
    // Runs handler; an exception that leaves it is shown with ShowException and goes no further.
    void Guard(const std::function<void()>& handler);

    DialogHost& Dialogs() { return *dialogs_; }
    // Replaces the dialog host (tests); nullptr restores the Qt one.
    void SetDialogHost(DialogHost* host) { dialogs_ = host != nullptr ? host : &qtDialogs_; }

private:
    void AdoptForm(TForm* form);
    void DestroyForms();

    int argc_;
    std::vector<char*> argv_;
    std::unique_ptr<QApplication> ownQt_;
    QtDialogHost qtDialogs_;
    DialogHost* dialogs_ = &qtDialogs_;
    std::vector<std::unique_ptr<TForm>> forms_;
};

template <class T> void TApplication::CreateForm(T*& reference) {
    void* storage = ::operator new(sizeof(T));
    reference = static_cast<T*>(storage);
    try {
        new (storage) T(*this);
    } catch (...) {
        reference = nullptr;
        ::operator delete(storage);
        throw;
    }
    AdoptForm(reference);
}

} // namespace dithora
