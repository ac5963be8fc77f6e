/*
 * Implements component ownership and forwards a control's geometry, visibility and font to its Qt
 * widget. A derived class must call SetWidget before these accessors are used, since they
 * dereference the widget unchecked. Event handlers go through Fire into the application's guard,
 * so their exceptions end in an error box.
 */
#include "platform/controls.h"

#include "platform/application.h"
#include "platform/form.h"
#include "platform/qt_support.h"

#include <QWidget>

#include <cstdlib>

namespace dithora {

QFont ToQFont(const TFont& font) {
    // Neither Windows face is installed on a Debian desktop. DejaVu Sans is the sans serif that is;
    // its condensed cut comes closest to the Windows faces' widths, so captions laid out for them
    // fit where the form designer put them.
    QString family = ToQt(font.Name);
    if (font.Name == "MS Sans Serif" || font.Name == "Arial" || font.Name == "Tahoma") {
        family = QStringLiteral("DejaVu Sans Condensed");
    }
    QFont result(family);
    result.setStyleHint(QFont::SansSerif);
    // The sign of Height is dropped, so -11 gives 11 pixels; 0 falls back to 11 because Qt needs a
    // positive pixel size.
    result.setPixelSize(std::abs(font.Height) > 0 ? std::abs(font.Height) : 11);
    result.setBold(font.Bold);
    return result;
}

TComponent::TComponent(TComponent* owner) {
    if (owner != nullptr) {
        // The owner's list takes ownership, so an owned component must be created with new and not
        // deleted elsewhere.
        owner->components_.emplace_back(this);
    }
}

TComponent::~TComponent() {
    DestroyComponents();
}

void TComponent::DestroyComponents() {
    // Each component leaves the list before its destructor runs, so the list never holds one that
    // is half destroyed.
    while (!components_.empty()) {
        auto last = std::move(components_.back());
        components_.pop_back();
        last.reset();
    }
}

// The form owns the control, while the parent merely lists it by plain pointer. A form has no
// parent and so gets no owner here.
TControl::TControl(TWinControl* parent, TForm* form)
    : TComponent(parent != nullptr ? static_cast<TComponent*>(form) : nullptr), parent_(parent), form_(form) {
    if (parent_ != nullptr) {
        parent_->controls_.push_back(this);
    }
}

TApplication& TControl::Application() const {
    return form_->Application();
}

void TControl::SetWidget(QWidget* widget) {
    widget_ = widget;
}

void TControl::Fire(const TNotifyEvent& handler) const {
    if (handler) {
        Application().Guard(handler);
    }
}

int TControl::Left() const {
    return widget_->x();
}
int TControl::Top() const {
    return widget_->y();
}
int TControl::Width() const {
    return widget_->width();
}
int TControl::Height() const {
    return widget_->height();
}
void TControl::SetLeft(int left) {
    widget_->move(left, widget_->y());
}
void TControl::SetTop(int top) {
    widget_->move(widget_->x(), top);
}
void TControl::SetWidth(int width) {
    widget_->resize(width, widget_->height());
}
void TControl::SetHeight(int height) {
    widget_->resize(widget_->width(), height);
}
void TControl::SetBounds(int left, int top, int width, int height) {
    widget_->setGeometry(left, top, width, height);
}

bool TControl::Visible() const {
    // Asks for the control's own hidden flag, so a child not hidden itself still counts as visible
    // while its form is not shown.
    return !widget_->isHidden();
}
void TControl::SetVisible(bool visible) {
    widget_->setVisible(visible);
}
void TControl::SetTabStop(bool tabStop) {
    widget_->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}
void TControl::SetFont(const TFont& font) {
    widget_->setFont(ToQFont(font));
}
void TControl::Repaint() {
    widget_->repaint();
}

} // namespace dithora
