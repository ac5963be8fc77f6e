#include "platform/resource_image.h"

#include "platform/qt_support.h"

#include <QFile>
#include <QPixmap>

#include <vector>

namespace dithora {

namespace {

// The quoted strings of an XPM file, in order: its header, colours and rows. The program's XPM
// files hold no escaped quotes.
std::vector<QByteArray> XpmStrings(const QByteArray& text) {
    std::vector<QByteArray> strings;
    qsizetype at = 0;
    while ((at = text.indexOf('"', at)) >= 0) {
        const qsizetype end = text.indexOf('"', at + 1);
        if (end < 0) {
            break;
        }
        strings.push_back(text.mid(at + 1, end - at - 1));
        at = end + 1;
    }
    return strings;
}

} // namespace

QImage ReadResourceImage(const std::string& name) {
    QFile file(QStringLiteral(":/dithora/") + ToQt(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray text = file.readAll();
    if (!name.ends_with(".xpm")) {
        return QImage::fromData(text);
    }
    // QImageReader, even told the format, first lists the image-format plugins (and, guessing from
    // the content, loads them all); the XPM array constructor is the same decoder without that.
    const std::vector<QByteArray> strings = XpmStrings(text);
    std::vector<const char*> lines;
    lines.reserve(strings.size() + 1);
    for (const QByteArray& line : strings) {
        lines.push_back(line.constData());
    }
    lines.push_back(nullptr);
    return strings.empty() ? QImage() : QImage(lines.data());
}

QIcon ResourceIcon(const std::string& name) {
    return QIcon(QPixmap::fromImage(ReadResourceImage(name)));
}

} // namespace dithora
