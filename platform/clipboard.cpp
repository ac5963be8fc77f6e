/*
 * Hands the text to the application's current dialog host.
 */
#include "platform/clipboard.h"

#include "platform/application.h"

namespace dithora {

void TClipboard::SetAsText(const std::string& text) {
    application_.Dialogs().SetClipboardText(text);
}

} // namespace dithora
