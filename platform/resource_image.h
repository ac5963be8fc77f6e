#pragma once
// The pictures compiled into the program (window icons, the magnifier).

#include <QIcon>
#include <QImage>

#include <string>

namespace dithora {

// The resource :/dithora/<name>; a null image if it cannot be read. XPM pictures are decoded
// without the image-format plugins, so that none is loaded at start.
QImage ReadResourceImage(const std::string& name);

// The same picture as a window icon.
QIcon ResourceIcon(const std::string& name);

} // namespace dithora
