/*
 * Builds the message lines, escaping the names of inputs and outputs so that control characters in
 * them don't reach the terminal.
 */
#include "cli/messages.h"

#include "file_writing/escape.h"
#include "cli/options.h"

namespace dithora::cli {

std::string Shown(const std::string& path) {
    return path == StandardStream ? "<standard output>" : Escaped(path);
}

std::string AboutInput(const std::string& input, const std::string& text) {
    return Escaped(input) + ": " + WithNameEscaped(text, input);
}

std::string AboutOutput(const std::string& shownOutput, const std::string& text) {
    // A text that already contains the name in its shown form is kept as it is, so the name isn't
    // printed twice.
    return text.find(shownOutput) != std::string::npos ? text : shownOutput + ": " + text;
}

std::string UsageMessage(const std::string& reason) {
    return "dithora-convert: " + reason + "\nTry 'dithora-convert --help' for more information.\n";
}

} // namespace dithora::cli
