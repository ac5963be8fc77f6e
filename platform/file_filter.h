#pragma once
// File dialog filters. The program writes them as "Description|pattern|Description|pattern" with
// patterns separated by ";"; Qt wants "Description (pattern pattern)" entries.

#include <string>
#include <vector>

namespace dithora {

struct FileFilter {
    std::string Description;           // shown to the user as written, e.g. "All (*.*)"
    std::vector<std::string> Patterns; // e.g. {"*.bmp"}; "*.*" means every file
};

// Splits "Bitmaps (*.bmp)|*.bmp|All (*.*)|*.*"; a trailing description without a pattern is dropped.
std::vector<FileFilter> ParseFilter(const std::string& filter);

// One Qt name filter per entry: the description followed by its patterns in brackets, with "*.*"
// widened to "*" so that names without a dot are listed too. The dialog hides the bracketed part,
// so the user sees the description exactly as written.
std::vector<std::string> QtNameFilters(const std::string& filter);

} // namespace dithora
