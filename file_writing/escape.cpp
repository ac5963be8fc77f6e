/*
 * Turns untrusted-looking bytes into printable text in one left-to-right pass. Escaped sorts each
 * position by its first byte: ASCII is settled at once, while higher bytes go to Utf8Length, which
 * decides whether they are taken as one sequence or as a single stray byte. WithNameEscaped
 * applies the same conversion to a name inside a longer message and leaves the rest of that
 * message alone.
 */
#include "file_writing/escape.h"

#include <cstddef>

namespace dithora {

namespace {

constexpr char Hex[] = "0123456789abcdef";

void AppendHex(std::string& out, const char* prefix, unsigned value) {
    out += prefix;
    out += Hex[(value >> 4) & 0xF];
    out += Hex[value & 0xF];
}

// The length of the well-formed UTF-8 sequence starting at text[at], or 0 where there is none.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size test must come first, since it keeps byte(at + 1) inside text.
    if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\n') {
            out += "\\n";
            ++at;
        } else if (byte == '\t') {
            out += "\\t";
            ++at;
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendHex(out, "\\x", byte);
            ++at;
        } else if (byte < 0x80) {
            out += text[at];
            ++at;
        } else if (const std::size_t length = Utf8Length(text, at); length != 0) {
            // U+0080 to U+009F are the C1 controls (U+009B starts a terminal sequence as ESC [ does).
            const auto second = static_cast<unsigned char>(text[at + 1]);
            if (byte == 0xC2 && second <= 0x9F) {
                AppendHex(out, "\\u00", second);
            } else {
                out.append(text, at, length);
            }
            at += length;
        } else {
            // A byte outside UTF-8: 0x80 to 0x9F are C1 controls to a terminal that reads single bytes.
            if (byte <= 0x9F) {
                AppendHex(out, "\\x", byte);
            } else {
                out += text[at];
            }
            // Only one byte is skipped, so a valid sequence right after a stray byte is still
            // recognised.
            ++at;
        }
    }
    return out;
}

std::string WithNameEscaped(std::string text, std::string_view name) {
    const std::string shown = Escaped(name);
    // An empty name must leave here: find would match it at 0 forever.
    if (name.empty() || shown == name) {
        return text;
    }
    // The search resumes after the inserted text, so a replacement is not scanned again.
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + shown.size())) {
        text.replace(at, name.size(), shown);
    }
    return text;
}

} // namespace dithora
