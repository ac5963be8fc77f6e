#include "platform/image.h"

#include "pictures/vcl_errors.h"
#include "platform/qt_support.h"
#include "platform/resource_image.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dithora {

// Paints the picture from a QImage in Qt's native 32-bit layout, made from the bitmap once for each
// state of it: on the first paint of a new picture, or of one whose ChangeStamp moved. Repaints of
// an unchanged picture (exposures, the other views' changes) only draw that image again.
// The control paints every one of its pixels (the picture, the rest in the face colour), so Qt
// paints nothing under it first.
class ImageWidget : public QWidget {
public:
    ImageWidget(TImage& image, QWidget* parent) : QWidget(parent), image_(image) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The next paint makes its image afresh.
    void Forget() { madeFrom_ = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        const TBitmap& bitmap = image_.Picture();
        QPainter painter(this);
        const QRect all = rect();
        const QBrush& face = palette().brush(QPalette::Window);
        if (bitmap.Width() <= 0 || bitmap.Height() <= 0) {
            painter.fillRect(all, face);
            return;
        }
        if (madeFrom_ != &bitmap || madeStamp_ != bitmap.ChangeStamp() || madeZoom_ != image_.Zoom()) {
            // The bitmap's rows are the layout QImage::Format_BGR888 reads in place; the conversion
            // copies them.
            const QImage rows(bitmap.Bits().data(), bitmap.Width(), bitmap.Height(),
                              static_cast<qsizetype>(bitmap.Stride()), QImage::Format_BGR888);
            shown_ = rows.convertToFormat(QImage::Format_RGB32);
            const int zoom = image_.Zoom();
            if (zoom > 1) {
                // Square pixels, none blended with its neighbours.
                shown_ = shown_.scaled(bitmap.Width() * zoom, bitmap.Height() * zoom, Qt::IgnoreAspectRatio,
                                       Qt::FastTransformation);
            }
            madeFrom_ = &bitmap;
            madeStamp_ = bitmap.ChangeStamp();
            madeZoom_ = zoom;
        }
        painter.drawImage(0, 0, shown_);
        // The parts of the control the picture does not reach: right of it, then under it.
        const int pictureWidth = shown_.width();
        const int pictureHeight = shown_.height();
        const int shownWidth = std::min(all.width(), pictureWidth);
        if (all.width() > pictureWidth) {
            painter.fillRect(QRect(pictureWidth, 0, all.width() - pictureWidth, all.height()), face);
        }
        if (all.height() > pictureHeight) {
            painter.fillRect(QRect(0, pictureHeight, shownWidth, all.height() - pictureHeight), face);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            image_.Fire(image_.OnClick);
        }
    }

private:
    TImage& image_;
    // The picture as it was when shown_ was made from it.
    QImage shown_;
    const TBitmap* madeFrom_ = nullptr;
    std::uint64_t madeStamp_ = 0;
    int madeZoom_ = 1;
};

namespace {

class ShapeWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
};

class BevelWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, height() - 2, width() - 1, height() - 2);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
};

} // namespace

TImage::TImage(TWinControl* parent) : TControl(parent, &parent->Form()) {
    SetWidget(new ImageWidget(*this, parent->ClientWidget()));
    Widget()->resize(105, 105);
}

void TImage::LoadPictureResource(const std::string& resourceName) {
    const QImage source = ReadResourceImage(resourceName);
    if (source.isNull()) {
        throw EInvalidGraphic();
    }
    // Transparent parts take the face colour, as a 16-colour bitmap drawn for it would.
    QImage flat(source.size(), QImage::Format_BGR888);
    flat.fill(Widget()->palette().color(QPalette::Window));
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, source);
    }
    TBitmap bitmap(flat.width(), flat.height());
    for (int y = 0; y < flat.height(); ++y) {
        std::memcpy(bitmap.ScanLine(y), flat.constScanLine(y), static_cast<std::size_t>(flat.width()) * 3);
    }
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetHandleType(TBitmapHandleType::bmDIB);
    picture_ = std::move(bitmap);
    Show(nullptr);
}

void TImage::Show(const TBitmap* picture) {
    shown_ = picture != nullptr ? picture : &picture_;
    static_cast<ImageWidget*>(Widget())->Forget();
    Widget()->update();
}

void TImage::SetZoom(int zoom) {
    zoom_ = std::max(1, zoom);
    Widget()->update();
}

TShape::TShape(TWinControl* parent) : TControl(parent, &parent->Form()) {
    SetWidget(new ShapeWidget(parent->ClientWidget()));
    Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

TBevel::TBevel(TWinControl* parent) : TControl(parent, &parent->Form()) {
    SetWidget(new BevelWidget(parent->ClientWidget()));
    Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace dithora
