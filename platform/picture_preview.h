#pragma once
// The picture preview beside the open dialog's file list: the highlighted file read with the
// program's own picture loader, so it shows what opening it would give, in any format the loader
// reads.

class QLabel;
class QString;

namespace dithora {

// Shows the picture at path in the label, scaled down to fit it, with its size as the tooltip;
// "(None)" for a file that isn't a picture we read, nothing for a folder or no file.
void ShowPicturePreview(QLabel& preview, const QString& path);

} // namespace dithora
