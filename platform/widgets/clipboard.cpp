/*
 * Passes text meant for the clipboard on to the application's dialogs object.
 */
#include "platform/widgets/clipboard.h"

#include "platform/widgets/application.h"

namespace dithora {

void TClipboard::SetAsText(const std::string& text) {
    application_.Dialogs().SetClipboardText(text);
}

} // namespace dithora
