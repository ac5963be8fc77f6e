/*
 * Runs the file dialogs by packing the public fields into a request for the dialog host. An
 * accepted result is written back into those fields, which makes it the starting point of the next
 * run.
 */
#include "platform/dialogs.h"

#include "platform/application.h"
#include "platform/form.h"

namespace dithora {

namespace {

// A cancelled dialog gives an empty result and leaves the file name and filter index untouched.
std::optional<FileDialogResult> Keep(std::optional<FileDialogResult> result, std::string& fileName,
                                     int& filterIndex) {
    if (result) {
        fileName = result->FileName;
        filterIndex = result->FilterIndex;
    }
    return result;
}

} // namespace

TOpenPictureDialog::TOpenPictureDialog(TForm& form) : TComponent(&form), form_(form) {}

bool TOpenPictureDialog::Execute() {
    const FileDialogRequest request{Filter, FilterIndex, FileName, {}, {}};
    return Keep(form_.Application().Dialogs().RunOpenDialog(request), FileName, FilterIndex).has_value();
}

TSaveDialog::TSaveDialog(TForm& form) : TComponent(&form), form_(form) {}

bool TSaveDialog::Execute() {
    const FileDialogRequest request{Filter, FilterIndex, FileName, DefaultExt, SuggestedFileName};
    return Keep(form_.Application().Dialogs().RunSaveDialog(request), FileName, FilterIndex).has_value();
}

} // namespace dithora
