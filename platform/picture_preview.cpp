#include "platform/picture_preview.h"

#include "pictures/picture_loader.h"
#include "pictures/vcl_errors.h"
#include "platform/qt_support.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace dithora {

namespace {

// The preview decodes at most this many pixels across and down: far more than its label shows.
constexpr int PreviewLimit = 2048;

} // namespace

void ShowPicturePreview(QLabel& preview, const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        preview.setPixmap({});
        preview.setText(QString());
        return;
    }
    try {
        // Bounded, so that highlighting a huge picture costs no more than the preview shows of it.
        const TBitmap bitmap = LoadPicture(FromQt(path), PreviewLimit, PreviewLimit);
        if (bitmap.Width() <= 0 || bitmap.Height() <= 0) {
            throw EInvalidGraphic();
        }
        const QImage view(bitmap.Bits().data(), bitmap.Width(), bitmap.Height(),
                          static_cast<qsizetype>(bitmap.Stride()), QImage::Format_BGR888);
        QImage shown = view.copy();
        if (shown.width() > preview.width() - 8 || shown.height() > preview.height() - 24) {
            shown = shown.scaled(preview.width() - 8, preview.height() - 24, Qt::KeepAspectRatio);
        }
        preview.setPixmap(QPixmap::fromImage(shown));
        preview.setToolTip(QStringLiteral("%1 x %2").arg(bitmap.Width()).arg(bitmap.Height()));
    } catch (const std::exception&) {
        preview.setPixmap({});
        preview.setText(QStringLiteral("(None)"));
    }
}

} // namespace dithora
