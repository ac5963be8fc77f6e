#pragma once
// The pictures compiled into the program (window icons, the magnifier), read by their own format.

#include <QIcon>
#include <QImage>

#include <string>

namespace dithora {

// The resource :/dithora/<name>, decoded by the reader its suffix names, so that no image-format
// plugin is loaded to guess the format from the content. A null image if it cannot be read.
QImage ReadResourceImage(const std::string& name);

// The same picture as a window icon.
QIcon ResourceIcon(const std::string& name);

} // namespace dithora
