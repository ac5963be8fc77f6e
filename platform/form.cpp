/*
 * Builds each form from two Qt widgets: an outer window that holds the menu bar and, under it, a
 * client widget. The form keeps the client size as its own state; setters store a value and
 * reapply flags or geometry, and the window's resize event writes the size it receives back into
 * the same fields. A close from the title bar and one from code both end in Closed, which hides
 * the window, ends a running modal loop and terminates the application if this is its main form.
 */
#include "platform/form.h"

#include "platform/application.h"
#include "platform/menus.h"
#include "platform/qt_support.h"
#include "platform/resource_image.h"
#include "platform/std_controls.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QResizeEvent>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace dithora {

namespace {

// The one local file a drop carries, if that is all it carries.
std::optional<std::string> DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return std::nullopt;
    }
    const QUrl url = data->urls().front();
    if (!url.isLocalFile()) {
        return std::nullopt;
    }
    const QString path = url.toLocalFile();
    // A folder also arrives as a local URL, so only this look at the file system turns it away; a
    // path that no longer exists fails here too.
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    return FromQt(path);
}

} // namespace

// The top-level widget of a form: the menu bar on top, the client area under it.
class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm& form) : form_(form) {}

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        // The window accepts drops from construction on, so the handler is tested at each event
        // and may be set or cleared at any time.
        if (form_.OnDropFile && DroppedFile(event->mimeData())) {
            event->acceptProposedAction();
        } else {
            event->ignore();
        }
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (form_.OnDropFile && DroppedFile(event->mimeData())) {
            event->acceptProposedAction();
        } else {
            event->ignore();
        }
    }
    void dropEvent(QDropEvent* event) override {
        // Worked out afresh, since the file may have gone since the last drag event.
        const auto path = form_.OnDropFile ? DroppedFile(event->mimeData()) : std::nullopt;
        if (!path) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        form_.Application().Guard([this, &path] { form_.OnDropFile(*path); });
    }
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        form_.Closed();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int menuHeight = form_.MenuHeight();
        // A 400 x 300 window with a 20-pixel menu bar leaves a client area of 400 x 280; a window
        // lower than its menu bar leaves height 0, not a negative one.
        form_.clientWidth_ = width();
        form_.clientHeight_ = std::max(0, height() - menuHeight);
        if (form_.menu_ != nullptr) {
            form_.menu_->MenuBar()->setGeometry(0, 0, width(), menuHeight);
        }
        form_.client_->setGeometry(0, menuHeight, form_.clientWidth_, form_.clientHeight_);
    }

private:
    TForm& form_;
};

namespace {

// The frame the window system is taken to draw round the client area, per border style: caption
// plus top and bottom border, and both side borders.
struct NominalFrame {
    int Width;
    int Height;
};

NominalFrame FrameOf(TFormBorderStyle style) {
    switch (style) {
    case TFormBorderStyle::bsToolWindow:
        return {8, 24}; // 4-pixel borders, 16-pixel small caption
    case TFormBorderStyle::bsSingle:
        return {6, 25}; // 3-pixel borders, 19-pixel caption
    case TFormBorderStyle::bsSizeable:
        // Falls to the return below, which also gives every path through the function a value.
        break;
    }
    return {8, 27}; // 4-pixel sizing borders, 19-pixel caption
}

// The items of a radio group are widgets of their own, so the tab chain enters the group at its
// first item; an empty group stands for itself.
QWidget* FirstFocus(TControl* control) {
    if (auto* group = dynamic_cast<TRadioGroup*>(control); group != nullptr && !group->Items().empty()) {
        return group->ItemWidget(0);
    }
    return control->Widget();
}

// The counterpart of FirstFocus: the next control is chained behind the last item, so the link
// does not cut through the group.
QWidget* LastFocus(TControl* control) {
    if (auto* group = dynamic_cast<TRadioGroup*>(control); group != nullptr && !group->Items().empty()) {
        return group->ItemWidget(static_cast<int>(group->Items().size()) - 1);
    }
    return control->Widget();
}

// Chains the children of one container in TabOrder, then the children of each child container.
void ChainTabOrder(const TWinControl& container) {
    std::vector<TControl*> ordered;
    for (TControl* control : container.Controls()) {
        // A negative TabOrder keeps a control out of the chain. Orders 2, -1, 0, 2 give 0, 2, 2,
        // with the two equal ones left as they stand in Controls() by the stable sort.
        if (control->TabOrder() >= 0) {
            ordered.push_back(control);
        }
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        QWidget::setTabOrder(LastFocus(ordered[i - 1]), FirstFocus(ordered[i]));
    }
    // Goes over all the controls, not just the ordered ones, so a container with a negative
    // TabOrder still gets its children chained. Radio groups are left out because they count as
    // one step above.
    for (TControl* control : container.Controls()) {
        if (auto* child = dynamic_cast<TWinControl*>(control);
            child != nullptr && !dynamic_cast<TRadioGroup*>(control)) {
            ChainTabOrder(*child);
        }
    }
}

} // namespace

TForm::TForm(TApplication& application)
    : TWinControl(nullptr, this), application_(application), window_(new FormWindow(*this)),
      client_(new QWidget(window_)) {
    SetWidget(window_);
    window_->setFont(ToQFont(TFont{}));
    // Qt must not end the program by itself when the last window closes; Closed does that, for the
    // main form only.
    window_->setAttribute(Qt::WA_QuitOnClose, false);
    window_->setAcceptDrops(true);
    ApplyWindowFlags();
    ApplyGeometry();
}

TForm::~TForm() {
    // The widgets go first, all at once, so that no Qt event reaches a control being destroyed.
    delete window_;
    // client_ was a child of the window and went with it, so neither may be used from here on.
    window_ = nullptr;
    DestroyComponents();
}

void TForm::SetCaption(const std::string& caption) {
    caption_ = caption;
    window_->setWindowTitle(ToQt(caption));
}

std::string TForm::Caption() const {
    return caption_;
}

// The style decides the window's buttons and also whether its size is fixed, so both are applied
// again.
void TForm::SetBorderStyle(TFormBorderStyle style) {
    borderStyle_ = style;
    ApplyWindowFlags();
    ApplyGeometry();
}

void TForm::SetFormStyle(TFormStyle style) {
    formStyle_ = style;
    ApplyWindowFlags();
}

void TForm::SetIcon(const std::string& resourceName) {
    window_->setWindowIcon(ResourceIcon(resourceName));
}

// The client size stays as it is: the window grows by the menu bar's height, and null takes that
// space back.
void TForm::SetMenu(TMainMenu* menu) {
    menu_ = menu;
    ApplyGeometry();
}

void TForm::SetClientSize(int width, int height) {
    clientWidth_ = std::max(0, width);
    clientHeight_ = std::max(0, height);
    ApplyGeometry();
}

void TForm::SetWidth(int width) {
    SetClientSize(width - FrameWidth(), clientHeight_);
}
// With a sizeable border and a 20-pixel menu bar, 347 gives a client height of 347 - 27 - 20 =
// 300. A later change of style or menu keeps those 300, not the outer 347, so set both first.
void TForm::SetHeight(int height) {
    SetClientSize(clientWidth_, height - FrameHeight() - MenuHeight());
}

void TForm::SetLeft(int left) {
    left_ = left;
    // A hidden poDefault window is not moved, since that would override the window system's choice
    // of place; the value is only stored.
    if (position_ == TPosition::poDesigned || window_->isVisible()) {
        window_->move(left_, top_);
    }
}

void TForm::SetTop(int top) {
    top_ = top;
    if (position_ == TPosition::poDesigned || window_->isVisible()) {
        window_->move(left_, top_);
    }
}

int TForm::FrameWidth() const {
    return FrameOf(borderStyle_).Width;
}
int TForm::FrameHeight() const {
    return FrameOf(borderStyle_).Height;
}
int TForm::MenuHeight() const {
    return menu_ != nullptr ? menu_->MenuBar()->sizeHint().height() : 0;
}

QWidget* TForm::ClientWidget() const {
    return client_;
}

void TForm::ApplyWindowFlags() {
    // CustomizeWindowHint switches off Qt's default title bar hints, so just the ones named here
    // apply.
    Qt::WindowFlags flags =
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (borderStyle_ == TFormBorderStyle::bsToolWindow) {
        flags |= Qt::Tool;
    } else {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint;
    }
    if (formStyle_ == TFormStyle::fsStayOnTop) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    // setWindowFlags hides a visible window, so the state is read before it and restored after.
    const bool wasVisible = window_->isVisible();
    window_->setWindowFlags(flags);
    if (wasVisible) {
        window_->show();
    }
}

void TForm::ApplyGeometry() {
    const int menuHeight = MenuHeight();
    // Kept in locals because the resizing below can run resizeEvent, which overwrites the fields.
    const int width = clientWidth_;
    const int height = clientHeight_;
    if (menu_ != nullptr) {
        menu_->MenuBar()->setGeometry(0, 0, width, menuHeight);
    }
    client_->setGeometry(0, menuHeight, width, height);
    if (borderStyle_ == TFormBorderStyle::bsSizeable) {
        // Limits left by setFixedSize under another style would hold the window at its old size,
        // so they are lifted before resize.
        window_->setMinimumSize(0, 0);
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window_->resize(width, height + menuHeight);
    } else {
        window_->setFixedSize(width, height + menuHeight);
    }
    // resize() on a hidden window delivers its resize event later; these must hold now.
    clientWidth_ = width;
    clientHeight_ = height;
}

void TForm::ApplyTabOrder() {
    ChainTabOrder(*this);
}

bool TForm::Visible() const {
    return window_->isVisible();
}

void TForm::Show() {
    // Rebuilt at each Show, so controls added or reordered while the form was hidden are taken in.
    ApplyTabOrder();
    if (position_ == TPosition::poDesigned) {
        window_->move(left_, top_);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

// Only hides: a modal run goes on and the application is not terminated. Close does both.
void TForm::Hide() {
    window_->hide();
}

int TForm::ShowModal() {
    return application_.Dialogs().ShowModal(*this);
}

void TForm::Close() {
    if (window_->isVisible()) {
        window_->close(); // runs closeEvent, which calls Closed
    } else {
        // A hidden window still has to end its modal run or the application, so Closed is called
        // directly.
        Closed();
    }
}

void TForm::Closed() {
    window_->hide();
    if (endModal_) {
        endModal_();
    }
    if (application_.MainForm() == this) {
        application_.Terminate();
    }
}

int TForm::RunModalLoop() {
    // Clears the result of an earlier run; a form closed without setting one returns mrNone.
    modalResult_ = mrNone;
    // Set before Show, because Qt applies a change of modality only when the window is next shown.
    window_->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    endModal_ = [&loop] { loop.quit(); };
    Show();
    loop.exec();
    // The function refers to the local loop, so it must be gone before this method returns.
    endModal_ = nullptr;
    window_->setWindowModality(Qt::NonModal);
    return modalResult_;
}

void TForm::DoCreate() {
    if (OnCreate) {
        OnCreate();
    }
}

} // namespace dithora
