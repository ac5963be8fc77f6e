#pragma once
// The file dialogs. Each remembers the file name and filter chosen last, so the next run starts
// from them. They run through the application's dialog host.

#include "platform/controls.h"

#include <string>

namespace dithora {

class TOpenPictureDialog : public TComponent {
public:
    explicit TOpenPictureDialog(TForm& form);
    // "Bitmaps (*.bmp)|*.bmp|All (*.*)|*.*"
    std::string Filter;
    // Counts from 1; 0 also means the first filter.
    int FilterIndex = 0;
    std::string FileName;
    // Runs the dialog; true if the user chose a file (FileName and FilterIndex then hold the choice).
    bool Execute();

private:
    TForm& form_;
};

// Replaces an existing file without asking.
class TSaveDialog : public TComponent {
public:
    explicit TSaveDialog(TForm& form);
    std::string Filter;
    int FilterIndex = 0;
    // Added to a typed name that has no extension; with or without its leading dot (".asm").
    std::string DefaultExt;
    std::string FileName;
    // When not empty, the next run starts at this name instead of at FileName.
    std::string SuggestedFileName;
    bool Execute();

private:
    TForm& form_;
};

} // namespace dithora
