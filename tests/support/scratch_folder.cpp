/*
 * Ties a temporary folder to an object's lifetime, with file writes going through WriteFile, so a
 * failed one is reported as a test failure.
 */
#include "tests/support/scratch_folder.h"

#include "tests/support/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace dithora::test {

ScratchFolder::ScratchFolder(const std::string& prefix) {
    // mkdtemp replaces the six X's in place and creates the folder, so the pattern must be a
    // writable string and holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder: " + std::string(std::strerror(errno)));
    }
    Path = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload reports a failed removal without throwing, which would end the
    // process from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
}

std::string ScratchFolder::Write(const std::string& name, std::string_view bytes) const {
    WriteFile(Path / name, bytes);
    return PathOf(name);
}

std::string ScratchFolder::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    WriteFile(Path / name, bytes);
    return PathOf(name);
}

std::vector<std::string> ScratchFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no set order, so sorting lets tests compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace dithora::test
