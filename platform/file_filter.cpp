/*
 * Turns a filter string of descriptions and patterns separated by bars into Qt name filters.
 * ParseFilter pairs the parts up, and QtNameFilters joins each pair's patterns with spaces in
 * parentheses after the description.
 */
#include "platform/file_filter.h"

namespace dithora {

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        // Empty parts are kept, so "a||b" gives three parts and an empty text gives one; the
        // pairing depends on this.
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

std::vector<FileFilter> ParseFilter(const std::string& filter) {
    std::vector<FileFilter> filters;
    if (filter.empty()) {
        return filters;
    }
    const auto parts = Split(filter, '|');
    // A last description without a pattern part is dropped: "A|*.a|B" gives one filter.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        FileFilter entry{parts[i], {}};
        for (const auto& pattern : Split(parts[i + 1], ';')) {
            if (const auto trimmed = Trim(pattern); !trimmed.empty()) {
                entry.Patterns.push_back(trimmed);
            }
        }
        filters.push_back(std::move(entry));
    }
    return filters;
}

std::vector<std::string> QtNameFilters(const std::string& filter) {
    std::vector<std::string> result;
    for (const auto& entry : ParseFilter(filter)) {
        std::string patterns;
        for (const auto& pattern : entry.Patterns) {
            if (!patterns.empty()) {
                patterns += ' ';
            }
            // Qt would match "*.*" only against names with a dot, so it becomes "*" to take in
            // every file.
            patterns += pattern == "*.*" ? "*" : pattern;
        }
        // An entry left without patterns accepts all files.
        if (patterns.empty()) {
            patterns.push_back('*');
        }
        std::string name = entry.Description;
        name.append(" (").append(patterns).append(")");
        result.push_back(std::move(name));
    }
    return result;
}

} // namespace dithora
