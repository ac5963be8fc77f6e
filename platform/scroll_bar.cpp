#include "platform/scroll_bar.h"

#include "platform/form.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace dithora {

namespace {

QScrollBar* Bar(QWidget* widget) {
    return static_cast<QScrollBar*>(widget);
}

// The keys as a horizontal scroll bar takes them on the desktop the program was designed for:
// Right and Page Down move toward Max, Left and Page Up toward Min. Qt's own mapping ties both pairs
// to one flag and turns one of them round on horizontal bars. Everything else is QScrollBar's own.
class HorizontalBar : public QScrollBar {
public:
    explicit HorizontalBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        SliderAction action = SliderNoAction;
        switch (event->key()) {
        case Qt::Key_Right:
            action = SliderSingleStepAdd;
            break;
        case Qt::Key_Left:
            action = SliderSingleStepSub;
            break;
        case Qt::Key_PageDown:
            action = SliderPageStepAdd;
            break;
        case Qt::Key_PageUp:
            action = SliderPageStepSub;
            break;
        case Qt::Key_Home:
            action = SliderToMinimum;
            break;
        case Qt::Key_End:
            action = SliderToMaximum;
            break;
        default:
            QScrollBar::keyPressEvent(event);
            return;
        }
        triggerAction(action);
        event->accept();
    }
};

} // namespace

TScrollBar::TScrollBar(TWinControl* parent) : TControl(parent, &parent->Form()) {
    auto* bar = new HorizontalBar(parent->ClientWidget());
    bar->setRange(0, 100);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    bar->setFocusPolicy(Qt::StrongFocus);
    SetWidget(bar);
    // valueChanged comes with every change of the value: a drag, an arrow, a page click, the keys,
    // and setValue from code.
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int) { Fire(OnChange); });
}

int TScrollBar::Min() const {
    return Bar(Widget())->minimum();
}
int TScrollBar::Max() const {
    return Bar(Widget())->maximum();
}
int TScrollBar::Position() const {
    return Bar(Widget())->value();
}
int TScrollBar::SmallChange() const {
    return Bar(Widget())->singleStep();
}
int TScrollBar::LargeChange() const {
    return Bar(Widget())->pageStep();
}
void TScrollBar::SetMin(int min) {
    Bar(Widget())->setMinimum(min);
}
void TScrollBar::SetMax(int max) {
    Bar(Widget())->setMaximum(max);
}
void TScrollBar::SetPosition(int position) {
    Bar(Widget())->setValue(position);
}
void TScrollBar::SetSmallChange(int step) {
    Bar(Widget())->setSingleStep(step);
}
void TScrollBar::SetLargeChange(int step) {
    Bar(Widget())->setPageStep(step);
}
void TScrollBar::SetPageSize(int pageSize) {
    pageSize_ = pageSize;
}

} // namespace dithora
