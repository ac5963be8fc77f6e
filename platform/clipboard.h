#pragma once
// The clipboard, plain text only.

#include "pictures/vcl_errors.h"

#include <string>

namespace dithora {

class TApplication;

// The clipboard could not be taken: "Cannot open clipboard".
class EClipboardError : public Exception {
public:
    EClipboardError() : Exception("Cannot open clipboard") {}
};

class TClipboard {
public:
    explicit TClipboard(TApplication& application) : application_(application) {}
    // Replaces the clipboard's content with text; throws EClipboardError on failure.
    void SetAsText(const std::string& text);

private:
    TApplication& application_;
};

} // namespace dithora
