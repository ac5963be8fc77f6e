#include "platform/widgets/resource_image.h"

#include "platform/widgets/qt_support.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

namespace dithora {

QImage ReadResourceImage(const std::string& name) {
    const QString path = QStringLiteral(":/dithora/") + ToQt(name);
    // Without a named format, and with detection from the content on, the reader loads every
    // image-format plugin to ask each whether it knows the data: a few milliseconds at start.
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QIcon ResourceIcon(const std::string& name) {
    return QIcon(QPixmap::fromImage(ReadResourceImage(name)));
}

} // namespace dithora
