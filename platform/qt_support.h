#pragma once
// Conversions between the layer's types and Qt's, for the layer's own .cpp files only.

#include "platform/controls.h"

#include <QFont>
#include <QString>

#include <string>

namespace dithora {

inline QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string FromQt(const QString& text) {
    return text.toStdString();
}

// The form designer's fonts are Windows fonts; each maps to the nearest installed face at the same
// pixel size (a negative Height is the character height in pixels, a positive one the cell height,
// which we treat alike).
QFont ToQFont(const TFont& font);

} // namespace dithora
