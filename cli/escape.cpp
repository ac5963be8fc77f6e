/*
 * Turns control bytes into visible backslash escapes, so that a name containing a line break still
 * prints on one line.
 */
#include "cli/escape.h"

namespace dithora::cli {

std::string Escaped(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, since where char is signed a UTF-8 byte such as 0xC3 would be negative and
        // count as a control byte.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            // High half first: 0x1B gives \x1b.
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string WithNameEscaped(std::string text, std::string_view name) {
    const std::string shown = Escaped(name);
    if (name.empty() || shown == name) {
        return text;
    }
    // Resumes after the inserted text, so that is never searched again.
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + shown.size())) {
        text.replace(at, name.size(), shown);
    }
    return text;
}

} // namespace dithora::cli
