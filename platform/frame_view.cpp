/*
 * Draws a bitmap at a whole-number zoom with a frame over it and hands mouse, wheel and arrow-key
 * input to the view's handlers. The view holds the picture pointer, zoom and frame; its setters
 * store them and request a repaint, and the widget reads them when it paints. The widget keeps a
 * converted, scaled copy of the picture, so moving the frame only draws that copy again.
 */
#include "platform/frame_view.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWheelEvent>
#include <QWidget>

#include <cstdint>

namespace dithora {

class FrameViewWidget : public QWidget {
public:
    FrameViewWidget(TFrameView& view, QWidget* parent) : QWidget(parent), view_(view) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
    }

    // The next paint makes its image afresh.
    void Forget() { madeFrom_ = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Qt clears nothing under an opaque widget, so without this fill old pixels would stay
        // beside the picture, or everywhere when there is none.
        painter.fillRect(rect(), palette().brush(QPalette::Window));
        const TBitmap* bitmap = view_.picture_;
        if (bitmap == nullptr || bitmap->Width() <= 0 || bitmap->Height() <= 0) {
            return;
        }
        const int zoom = view_.zoom_;
        // The stamp catches pixels changed within the same bitmap, which the address alone would
        // miss.
        if (madeFrom_ != bitmap || madeStamp_ != bitmap->ChangeStamp() || madeZoom_ != zoom) {
            // This image only reads the bitmap's memory in place; the conversion below makes the
            // copy that shown_ keeps.
            const QImage rows(bitmap->Bits().data(), bitmap->Width(), bitmap->Height(),
                              static_cast<qsizetype>(bitmap->Stride()), QImage::Format_BGR888);
            shown_ = rows.convertToFormat(QImage::Format_RGB32);
            if (zoom > 1) {
                shown_ = shown_.scaled(bitmap->Width() * zoom, bitmap->Height() * zoom, Qt::IgnoreAspectRatio,
                                       Qt::FastTransformation);
            }
            madeFrom_ = bitmap;
            madeStamp_ = bitmap->ChangeStamp();
            madeZoom_ = zoom;
        }
        painter.drawImage(0, 0, shown_);
        const int* f = view_.frame_;
        if (f[2] <= 0 || f[3] <= 0) {
            return;
        }
        // The picture outside the frame dimmed, the frame's own edge pixels outlined black with a
        // white line inside: visible on any picture, and whole at the picture's edges.
        const QRect framed(f[0] * zoom, f[1] * zoom, f[2] * zoom, f[3] * zoom);
        const QRect picture(0, 0, shown_.width(), shown_.height());
        const QColor dim(0, 0, 0, 96);
        // Four bands that do not overlap, so nothing is dimmed twice. At zoom 2 a 100 x 80 picture
        // with frame 10, 5, 20, 10 gives a framed area at 20, 10 of 40 x 20; QRect's bottom() is
        // then 29, so the lower band starts at 30 and is 160 - 29 - 1 = 130 high.
        painter.fillRect(QRect(0, 0, picture.width(), framed.top()), dim);
        painter.fillRect(
            QRect(0, framed.bottom() + 1, picture.width(), picture.height() - framed.bottom() - 1), dim);
        painter.fillRect(QRect(0, framed.top(), framed.left(), framed.height()), dim);
        painter.fillRect(
            QRect(framed.right() + 1, framed.top(), picture.width() - framed.right() - 1, framed.height()),
            dim);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 1));
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the
        // -1.
        painter.drawRect(framed.adjusted(0, 0, -1, -1));
        if (framed.width() > 2 && framed.height() > 2) {
            painter.setPen(QPen(Qt::white, 1));
            painter.drawRect(framed.adjusted(1, 1, -2, -2));
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            setFocus(Qt::MouseFocusReason);
            Report(view_.OnMouseDown, event);
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A move event names no button of its own, so the held buttons are tested.
        if (event->buttons() & Qt::LeftButton) {
            Report(view_.OnMouseMove, event);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            Report(view_.OnMouseUp, event);
        }
    }
    void wheelEvent(QWheelEvent* event) override {
        // 120 units a notch; a fine-grained wheel's parts are summed until they make one.
        wheelRest_ += event->angleDelta().y();
        // Division cuts toward zero, so the rest keeps its sign: 150 gives one step and leaves 30,
        // -150 gives -1 and leaves -30.
        const int steps = wheelRest_ / 120;
        wheelRest_ -= steps * 120;
        if (steps != 0 && view_.OnWheel) {
            const QPoint at = event->position().toPoint();
            view_.FireWith([&] { view_.OnWheel(steps, at.x(), at.y()); });
        }
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override {
        TArrowKey key;
        switch (event->key()) {
        case Qt::Key_Left:
            key = TArrowKey::Left;
            break;
        case Qt::Key_Right:
            key = TArrowKey::Right;
            break;
        case Qt::Key_Up:
            key = TArrowKey::Up;
            break;
        case Qt::Key_Down:
            key = TArrowKey::Down;
            break;
        default:
            // The base class ignores other keys, which lets them travel on to the parent widget.
            QWidget::keyPressEvent(event);
            return;
        }
        if (view_.OnArrowKey) {
            const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
            view_.FireWith([&] { view_.OnArrowKey(key, shift); });
        }
        event->accept();
    }

private:
    // Qt keeps sending moves to the pressed widget when the mouse leaves it, so handlers can get
    // negative positions or ones past the edge.
    void Report(const std::function<void(int, int)>& handler, QMouseEvent* event) {
        if (handler) {
            const QPoint at = event->position().toPoint();
            view_.FireWith([&] { handler(at.x(), at.y()); });
        }
    }

    TFrameView& view_;
    QImage shown_;
    const TBitmap* madeFrom_ = nullptr;
    std::uint64_t madeStamp_ = 0;
    int madeZoom_ = 1;
    int wheelRest_ = 0;
};

TFrameView::TFrameView(TWinControl* parent) : TControl(parent, &parent->Form()) {
    SetWidget(new FrameViewWidget(*this, parent->ClientWidget()));
}

void TFrameView::Show(const TBitmap* picture) {
    picture_ = picture;
    // Needed even for an equal pointer: a new bitmap may sit at the old one's address.
    static_cast<FrameViewWidget*>(Widget())->Forget();
    Widget()->update();
}

void TFrameView::SetZoom(int zoom) {
    zoom_ = zoom < 1 ? 1 : zoom;
    Widget()->update();
}

void TFrameView::SetFrame(int left, int top, int width, int height) {
    frame_[0] = left;
    frame_[1] = top;
    frame_[2] = width;
    frame_[3] = height;
    Widget()->update();
}

} // namespace dithora
