#include "platform/widgets/image.h"

#include "platform/vcl_errors.h"
#include "platform/widgets/qt_support.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <cstdint>
#include <cstring>

namespace dithora {

// Paints a copy of the picture in the window system's native 32-bit layout, made again only when the
// picture has changed since (its ChangeStamp) or another picture is shown. Handing Qt the 24-bit rows
// instead would have it convert them on every paint, exposures included.
class ImageWidget : public QWidget {
public:
    ImageWidget(TImage& image, QWidget* parent) : QWidget(parent), image_(image) {}

    // The next paint makes the copy again.
    void Forget() { copiedFrom_ = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        const TBitmap& bitmap = image_.Picture();
        if (bitmap.Width() <= 0 || bitmap.Height() <= 0) {
            return;
        }
        if (copiedFrom_ != &bitmap || copiedStamp_ != bitmap.ChangeStamp()) {
            CopyForDisplay(bitmap);
        }
        QPainter painter(this);
        painter.drawImage(0, 0, display_);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            image_.Fire(image_.OnClick);
        }
    }

private:
    void CopyForDisplay(const TBitmap& bitmap) {
        const int width = bitmap.Width();
        const int height = bitmap.Height();
        if (display_.width() != width || display_.height() != height) {
            display_ = QImage(width, height, QImage::Format_RGB32);
        }
        // A native pixel is the word 0xFFRRGGBB, stored blue, green, red, 0xFF: the bitmap's three bytes
        // with an opaque fourth. So a pixel is the 4 bytes from its first one, the next pixel's blue
        // overwritten; the last pixel of a row, whose fourth byte may lie past the pixels, is built
        // from its three.
        const int last = width - 1;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* from = bitmap.ScanLine(y);
            auto* to = reinterpret_cast<std::uint32_t*>(display_.scanLine(y));
            for (int x = 0; x < last; ++x) {
                std::uint32_t word;
                std::memcpy(&word, from + 3 * x, 4);
                to[x] = word | 0xFF000000u;
            }
            const std::uint8_t* end = from + 3 * last;
            to[last] = 0xFF000000u | std::uint32_t{end[2]} << 16 | std::uint32_t{end[1]} << 8 | end[0];
        }
        copiedFrom_ = &bitmap;
        copiedStamp_ = bitmap.ChangeStamp();
    }

    TImage& image_;
    QImage display_;
    const TBitmap* copiedFrom_ = nullptr;
    std::uint64_t copiedStamp_ = 0;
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
    static_cast<ImageWidget*>(Widget())->Forget();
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
