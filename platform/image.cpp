#include "platform/image.h"

#include "pictures/vcl_errors.h"
#include "platform/qt_support.h"
#include "platform/resource_image.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace dithora {

namespace {

using RowConverter = void (*)(const std::uint8_t* from, std::uint32_t* to, int width);

// A native pixel is the word 0xFFRRGGBB, stored blue, green, red, 0xFF: the bitmap's three bytes
// with an opaque fourth.
std::uint32_t NativePixel(const std::uint8_t* from) {
    return 0xFF000000u | std::uint32_t{from[2]} << 16 | std::uint32_t{from[1]} << 8 | from[0];
}

// Four pixels are the 12 bytes of three words, each pixel's bytes lying across one or two of them;
// the shifts take the bytes in little-endian order.
static_assert(std::endian::native == std::endian::little);
void ConvertRowPortable(const std::uint8_t* from, std::uint32_t* to, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4, from += 12) {
        std::uint32_t a;
        std::uint32_t b;
        std::uint32_t c;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + 4, 4);
        std::memcpy(&c, from + 8, 4);
        to[x] = 0xFF000000u | a;
        to[x + 1] = 0xFF000000u | a >> 24 | b << 8;
        to[x + 2] = 0xFF000000u | b >> 16 | c << 16;
        to[x + 3] = 0xFF000000u | c >> 8;
    }
    for (; x < width; ++x, from += 3) {
        to[x] = NativePixel(from);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a step: one 16-byte load, the three bytes of each pixel spread to a word and the
// fourth set opaque. A load reads 4 bytes past the step's 12, so the last pixels of a row, whose
// load could reach past the row's padding, take the portable path.
__attribute__((target("ssse3"))) void ConvertRowSsse3(const std::uint8_t* from, std::uint32_t* to,
                                                      int width) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                         _mm_or_si128(_mm_shuffle_epi8(in, spread), opaque));
    }
    ConvertRowPortable(from + 3 * x, to + x, width - x);
}

// Eight pixels a step, four in each 16-byte half of a 32-byte register as above; its two loads
// reach 4 bytes past the step's 24, so the last pixels of a row take the narrower paths.
__attribute__((target("avx2"))) void ConvertRowAvx2(const std::uint8_t* from, std::uint32_t* to, int width) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1,
                                            3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 10 <= width; x += 8) {
        const auto* at = from + 3 * x;
        const __m256i in = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(at + 12),
                                               reinterpret_cast<const __m128i*>(at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x),
                            _mm256_or_si256(_mm256_shuffle_epi8(in, spread), opaque));
    }
    ConvertRowSsse3(from + 3 * x, to + x, width - x);
}
#endif

RowConverter ChooseRowConverter() {
#if defined(__x86_64__) || defined(__i386__)
    // Chosen while static objects are constructed, which may be before the CPU was examined.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        return ConvertRowAvx2;
    }
    if (__builtin_cpu_supports("ssse3")) {
        return ConvertRowSsse3;
    }
#endif
    return ConvertRowPortable;
}

const RowConverter ConvertRow = ChooseRowConverter();

} // namespace

// Paints the picture in the window system's native 32-bit layout. The first paint of a picture as it
// is now (a new picture, or its ChangeStamp moved) converts its rows straight into the painter's
// image where the paint is due, when that is a 32-bit image at whole-pixel offsets (a window's
// backing store, a grab): no copy in between. A picture painted again unchanged (exposures) is
// likely to be painted more, so the control then keeps a copy in that layout and draws that; so it
// does wherever the painter paints otherwise. Handing Qt the 24-bit rows instead would have it
// convert them on every paint.
// The control paints every one of its pixels (the picture, the rest in the face colour), so Qt
// paints nothing under it first.
class ImageWidget : public QWidget {
public:
    ImageWidget(TImage& image, QWidget* parent) : QWidget(parent), image_(image) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The next paint takes the picture as new.
    void Forget() {
        copiedFrom_ = nullptr;
        paintedFrom_ = nullptr;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const TBitmap& bitmap = image_.Picture();
        QPainter painter(this);
        const QRect all = rect();
        const QBrush& face = palette().brush(QPalette::Window);
        if (bitmap.Width() <= 0 || bitmap.Height() <= 0) {
            painter.fillRect(all, face);
            return;
        }
        const std::uint64_t stamp = bitmap.ChangeStamp();
        const bool copied = copiedFrom_ == &bitmap && copiedStamp_ == stamp;
        const bool paintedBefore = paintedFrom_ == &bitmap && paintedStamp_ == stamp;
        if (copied || paintedBefore || !ConvertInto(painter, event->region(), bitmap)) {
            if (!copied) {
                CopyForDisplay(bitmap);
            }
            painter.drawImage(0, 0, display_);
        }
        paintedFrom_ = &bitmap;
        paintedStamp_ = stamp;
        // The parts of the control the picture does not reach: right of it, then under it.
        const int shownWidth = std::min(all.width(), bitmap.Width());
        if (all.width() > bitmap.Width()) {
            painter.fillRect(QRect(bitmap.Width(), 0, all.width() - bitmap.Width(), all.height()), face);
        }
        if (all.height() > bitmap.Height()) {
            painter.fillRect(QRect(0, bitmap.Height(), shownWidth, all.height() - bitmap.Height()), face);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            image_.Fire(image_.OnClick);
        }
    }

private:
    // Writes the picture's pixels inside region (the control's coordinates) straight into the
    // painter's image, when that is a 32-bit image the painter maps the control onto by whole
    // pixels, unclipped, opaque and drawing over. The pixels are opaque, so they are the same word in RGB32
    // and both ARGB32 layouts. False, having written nothing, when the painter paints elsewhere or otherwise.
    static bool ConvertInto(QPainter& painter, const QRegion& region, const TBitmap& bitmap) {
        QPaintEngine* engine = painter.paintEngine();
        if (engine == nullptr || engine->type() != QPaintEngine::Raster || engine->paintDevice() == nullptr ||
            engine->paintDevice()->devType() != QInternal::Image) {
            return false;
        }
        const auto* target = static_cast<const QImage*>(engine->paintDevice());
        const QImage::Format format = target->format();
        if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
             format != QImage::Format_ARGB32_Premultiplied) ||
            target->devicePixelRatio() != 1.0 || !target->isDetached()) {
            return false;
        }
        if (painter.hasClipping() || painter.opacity() != 1.0 ||
            painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
            return false;
        }
        const QTransform& mapping = painter.deviceTransform();
        if (mapping.type() > QTransform::TxTranslate || mapping.dx() != std::floor(mapping.dx()) ||
            mapping.dy() != std::floor(mapping.dy())) {
            return false;
        }
        const QPoint offset(static_cast<int>(mapping.dx()), static_cast<int>(mapping.dy()));
        QRegion due = region.translated(offset) & QRect(offset, QSize(bitmap.Width(), bitmap.Height())) &
                      target->rect();
        if (const QRegion clip = engine->systemClip(); !clip.isEmpty()) {
            due &= clip;
        }
        // Written through the painter's own pixels: the image is not shared (isDetached), so these
        // are the bytes the painter paints into and the window system is shown.
        auto* pixels = const_cast<std::uint8_t*>(target->constBits());
        const auto stride = static_cast<std::size_t>(target->bytesPerLine());
        for (const QRect& part : due) {
            for (int y = part.top(); y <= part.bottom(); ++y) {
                const std::uint8_t* from = bitmap.ScanLine(y - offset.y()) + 3 * (part.left() - offset.x());
                auto* to = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(y) * stride) +
                           part.left();
                ConvertRow(from, to, part.width());
            }
        }
        return true;
    }

    void CopyForDisplay(const TBitmap& bitmap) {
        const int width = bitmap.Width();
        const int height = bitmap.Height();
        if (display_.width() != width || display_.height() != height) {
            display_ = QImage(width, height, QImage::Format_RGB32);
        }
        // One row pointer and stride from the image, not scanLine() per row: each call checks
        // whether the image must detach.
        std::uint8_t* to = display_.bits();
        const auto toStride = static_cast<std::size_t>(display_.bytesPerLine());
        for (int y = 0; y < height; ++y) {
            ConvertRow(bitmap.ScanLine(y),
                       reinterpret_cast<std::uint32_t*>(to + static_cast<std::size_t>(y) * toStride), width);
        }
        copiedFrom_ = &bitmap;
        copiedStamp_ = bitmap.ChangeStamp();
    }

    TImage& image_;
    QImage display_;
    const TBitmap* copiedFrom_ = nullptr;
    std::uint64_t copiedStamp_ = 0;
    // The picture, as it was, at the last paint.
    const TBitmap* paintedFrom_ = nullptr;
    std::uint64_t paintedStamp_ = 0;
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

TShape::TShape(TWinControl* parent) : TControl(parent, &parent->Form()) {
    SetWidget(new ShapeWidget(parent->ClientWidget()));
    Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

TBevel::TBevel(TWinControl* parent) : TControl(parent, &parent->Form()) {
    SetWidget(new BevelWidget(parent->ClientWidget()));
    Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace dithora
