/*
 * Starts Qt, shows the main form, runs the event loop, and puts message boxes and file dialogs on
 * screen. TApplication's constructor must run before any widget is made, because Qt widgets need a
 * QApplication. Messages and errors go from TApplication through dialogs_, and Guard turns an
 * exception into an error box. Both file dialogs use Prepare for their setup and Chosen for their
 * result; filters are numbered from 1 in requests and results but from 0 in Qt's list.
 */
#include "platform/application.h"

#include "pictures/bitmap.h"
#include "platform/clipboard.h"
#include "platform/file_filter.h"
#include "platform/form.h"
#include "platform/form_style.h"
#include "platform/picture_preview.h"
#include "platform/qt_support.h"
#include "platform/resource_image.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace dithora {

namespace {

// Null when none of the program's windows is active; the dialog then opens without a parent.
QWidget* DialogParent() {
    return QApplication::activeWindow();
}

QStringList NameFilters(const std::string& filter) {
    QStringList list;
    for (const auto& entry : QtNameFilters(filter)) {
        list << ToQt(entry);
    }
    return list;
}

// Sets up the parts that both file dialogs share: filters, the filter and file chosen last.
void Prepare(QFileDialog& dialog, const FileDialogRequest& request) {
    // Qt's own dialog is a widget with a layout, which RunOpenDialog extends with its preview; a
    // native dialog offers none.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = NameFilters(request.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex may be out of range: with 3 filters, 0 gives list position 0 and 7 gives
        // position 2. The empty check above keeps clamp's upper bound from falling below its lower
        // one, which would be undefined.
        const int index = std::clamp(request.FilterIndex, 1, static_cast<int>(filters.size())) - 1;
        dialog.selectNameFilter(filters.at(index));
    }
    const std::string& start =
        request.SuggestedFileName.empty() ? request.FileName : request.SuggestedFileName;
    if (!start.empty()) {
        const QFileInfo last(ToQt(start));
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(last.fileName());
    }
}

FileDialogResult Chosen(const QFileDialog& dialog) {
    const QStringList files = dialog.selectedFiles();
    const int index = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
    // Position 2 is returned as 3, and a filter text not found in the list (-1) as 1.
    return {files.isEmpty() ? std::string{} : FromQt(files.first()), index < 0 ? 1 : index + 1};
}

} // namespace

void QtDialogHost::ShowMessage(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::NoIcon, ToQt(caption), ToQt(text), QMessageBox::Ok | QMessageBox::Cancel,
                    DialogParent());
    box.exec();
}

void QtDialogHost::ShowError(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Critical, ToQt(caption), ToQt(text), QMessageBox::Ok, DialogParent());
    box.exec();
}

void QtDialogHost::ShowMessageWithReason(const std::string& text, const std::string& caption,
                                         const std::string& reason) {
    QMessageBox box(QMessageBox::NoIcon, ToQt(caption), ToQt(text), QMessageBox::Ok | QMessageBox::Cancel,
                    DialogParent());
    box.setInformativeText(ToQt(reason));
    box.exec();
}

void QtDialogHost::ShowErrorWithReason(const std::string& text, const std::string& caption,
                                       const std::string& reason) {
    QMessageBox box(QMessageBox::Critical, ToQt(caption), ToQt(text), QMessageBox::Ok, DialogParent());
    box.setInformativeText(ToQt(reason));
    box.exec();
}

std::optional<FileDialogResult> QtDialogHost::RunOpenDialog(const FileDialogRequest& request) {
    QFileDialog dialog(DialogParent());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    Prepare(dialog, request);
    // The dialog is the label's parent and deletes it, so nothing here has to.
    auto* preview = new QLabel(&dialog);
    preview->setFixedSize(180, 160);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()); grid != nullptr) {
        // One column past the last and across all rows, which puts the preview beside the dialog's
        // existing widgets.
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    }
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString& path) { ShowPicturePreview(*preview, path); });
    if (!request.FileName.empty()) {
        ShowPicturePreview(*preview, QFileInfo(ToQt(request.FileName)).absoluteFilePath());
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return Chosen(dialog);
}

std::optional<FileDialogResult> QtDialogHost::RunSaveDialog(const FileDialogRequest& request) {
    QFileDialog dialog(DialogParent());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing file's name is returned without a question, so asking before overwriting is up
    // to the caller.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    std::string suffix = request.DefaultExt;
    if (!suffix.empty() && suffix.front() == '.') {
        suffix.erase(0, 1);
    }
    dialog.setDefaultSuffix(ToQt(suffix));
    Prepare(dialog, request);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return Chosen(dialog);
}

int QtDialogHost::ShowModal(TForm& form) {
    return form.RunModalLoop();
}

void QtDialogHost::SetClipboardText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        throw EClipboardError();
    }
    const QString value = ToQt(text);
    clipboard->setText(value, QClipboard::Clipboard);
    // Qt reports no failure to take the clipboard; reading back what we own tells.
    if (clipboard->text(QClipboard::Clipboard) != value) {
        throw EClipboardError();
    }
}

TApplication::TApplication(int argc, char** argv) : argc_(argc) {
    for (int i = 0; i < argc; ++i) {
        argv_.push_back(argv[i]);
    }
    // Ends the array as C's argv ends; Arguments stops at this null too.
    argv_.push_back(nullptr);
    if (QApplication::instance() == nullptr) {
        QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
        // QApplication keeps references to the count and the array for its whole life, hence the
        // members rather than the constructor's parameters.
        ownQt_ = std::make_unique<QApplication>(argc_, argv_.data());
    }
    QApplication::setStyle(new FormStyle);
    // Closing or hiding the last window therefore doesn't end Run's event loop; Terminate does.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ResourceIcon("dithora.xpm"));
}

// Leaves out the program name. Where QApplication was made here, "prog -style fusion a.bmp" yields
// just "a.bmp".
std::vector<std::string> TApplication::Arguments() const {
    // QApplication removes the arguments it takes from argv_ and lowers argc_ to match.
    std::vector<std::string> args;
    for (int i = 1; i < argc_ && argv_[static_cast<std::size_t>(i)] != nullptr; ++i) {
        args.emplace_back(argv_[static_cast<std::size_t>(i)]);
    }
    return args;
}

std::string TApplication::ExeName() const {
    return FromQt(QCoreApplication::applicationFilePath());
}

TApplication::~TApplication() {
    // Done in the destructor's body, before members are destroyed, so that an application held by
    // ownQt_ still exists while the forms go.
    DestroyForms();
}

void TApplication::AdoptForm(TForm* form) {
    forms_.emplace_back(form);
}

void TApplication::DestroyForms() {
    // Newest first, so a form outlasts those adopted after it; a container's clear() promises no
    // such order.
    while (!forms_.empty()) {
        forms_.pop_back();
    }
}

void TApplication::Run() {
    TForm* main = MainForm();
    if (main == nullptr) {
        return;
    }
    main->Show();
    if (QuitAfterFirstShow) {
        // Handles the events that showing the form has queued, since exec, which would otherwise
        // deliver them, is not reached on this path.
        QCoreApplication::processEvents();
        main->Repaint();
        return;
    }
    QApplication::exec();
}

void TApplication::Terminate() {
    QCoreApplication::quit();
}

void TApplication::Post(std::function<void()> action, int delayMs) {
    // Even with no delay the action waits for the event loop, so it runs after Post has returned.
    // It holds this object's address, so the object must still exist when the timer fires.
    QTimer::singleShot(delayMs, QCoreApplication::instance(),
                       [this, action = std::move(action)] { Guard(action); });
}

void TApplication::ShowException(const std::exception& error, const std::string& reason) {
    if (reason.empty()) {
        dialogs_->ShowError(error.what(), Title);
    } else {
        dialogs_->ShowErrorWithReason(error.what(), Title, reason);
    }
}

void TApplication::MessageBox(const std::string& text, const std::string& caption,
                              const std::string& reason) {
    if (reason.empty()) {
        dialogs_->ShowMessage(text, caption);
    } else {
        dialogs_->ShowMessageWithReason(text, caption, reason);
    }
}

// Returns normally after a failure, so the caller carries on. Exceptions not derived from
// std::exception carry no text to show and get a fixed one; an exception thrown while showing the
// error does leave this function.
void TApplication::Guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
}

} // namespace dithora
