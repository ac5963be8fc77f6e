#pragma once
// The public BMP test corpus (tests/data/bmpsuite): g/ holds files every reader must load,
// b/ damaged files.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace dithora::test {

inline std::vector<std::string> CorpusFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(DITHORA_BMPSUITE_DIR) + "/" + folder, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".bmp") {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A test name from a file name: its stem with every other character than letters and digits dropped.
inline std::string CorpusTestName(const std::string& path) {
    std::string name;
    for (char c : std::filesystem::path(path).stem().string()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            name += c;
        }
    }
    return name;
}

} // namespace dithora::test
