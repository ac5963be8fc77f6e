#pragma once
// File names and arguments as the programs print them: control characters spelt out (\n, \t,
// \x1b; the C1 controls U+0080 to U+009F as \u0080 to \u009f, and a lone byte 0x80 to 0x9F outside
// UTF-8 as \x80 to \x9f), so every message stays one line on the terminal and can't move the cursor
// or change its colours. Every other byte is shown as it is.

#include <string>
#include <string_view>

namespace dithora {

std::string Escaped(std::string_view text);

// text with every occurrence of name replaced by Escaped(name): for messages that name a file
// themselves (the loader's "Cannot open file " + path).
std::string WithNameEscaped(std::string text, std::string_view name);

} // namespace dithora
