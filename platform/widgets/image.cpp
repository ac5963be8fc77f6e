#include "platform/widgets/image.h"

#include "platform/vcl_errors.h"
#include "platform/widgets/qt_support.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <cstring>

namespace dithora {

// Paints the picture's rows in place: QImage wraps the bitmap's 24-bit blue-green-red rows, whose
// 4-byte aligned stride it accepts as its bytes per line.
class ImageWidget : public QWidget {
public:
    ImageWidget(TImage& image, QWidget* parent) : QWidget(parent), image_(image) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const TBitmap& bitmap = image_.Picture();
        if (bitmap.Width() <= 0 || bitmap.Height() <= 0) {
            return;
        }
        const QImage view(bitmap.Bits().data(), bitmap.Width(), bitmap.Height(),
                          static_cast<qsizetype>(bitmap.Stride()), QImage::Format_BGR888);
        QPainter painter(this);
        painter.drawImage(0, 0, view);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            image_.Fire(image_.OnClick);
        }
    }

private:
    TImage& image_;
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
    const QImage source(QStringLiteral(":/dithora/") + ToQt(resourceName));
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
