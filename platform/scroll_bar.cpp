#include "platform/scroll_bar.h"

#include "platform/form.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace dithora {

namespace {

QScrollBar* Bar(QWidget* widget) {
    return static_cast<QScrollBar*>(widget);
}

// The keys as a horizontal scroll bar takes them on the desktop the program was designed for:
// Right and Page Down move toward Max, Left and Page Up toward Min. Qt's own mapping ties both pairs
// to one flag and turns one of them round on horizontal bars.
//
// The application's style (Fusion) paints every pixel of the bar, so Qt need paint nothing under it
// first; the style clears that mark when it polishes the bar, so it is set again after. A change of the
// value repaints only where the thumb was last painted and where it goes; any other change, and a
// value reaching or leaving an end of the range (where a style may show an arrow as disabled),
// repaints the whole bar.
class HorizontalBar : public QScrollBar {
public:
    explicit HorizontalBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    bool event(QEvent* event) override {
        const bool handled = QScrollBar::event(event);
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
            setAttribute(Qt::WA_OpaquePaintEvent);
        }
        return handled;
    }
    void sliderChange(SliderChange change) override {
        if (change != SliderValueChange || painted_.isNull()) {
            QScrollBar::sliderChange(change);
            return;
        }
        const bool atEnd = value() == minimum() || value() == maximum();
        if (atEnd || paintedAtEnd_) {
            QScrollBar::sliderChange(change);
            return;
        }
        update(painted_ | ThumbArea());
    }
    void paintEvent(QPaintEvent* event) override {
        QScrollBar::paintEvent(event);
        painted_ = ThumbArea();
        paintedAtEnd_ = value() == minimum() || value() == maximum();
    }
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

private:
    // The pixels the thumb's painting may reach: its rectangle, and the style's shading just outside
    // it (Fusion's reaches one pixel left and right).
    QRect ThumbArea() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect thumb =
            style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
        return thumb.adjusted(-ThumbShade, -ThumbShade, ThumbShade, ThumbShade) & rect();
    }

    static constexpr int ThumbShade = 2;
    // Where the last paint put the thumb; null until the first paint.
    QRect painted_;
    bool paintedAtEnd_ = false;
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
