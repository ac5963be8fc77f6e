#pragma once
// A fresh folder of its own under the system's temporary folder, removed with everything in it when
// the object goes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dithora::test {

class ScratchFolder {
public:
    // The folder's name starts with prefix; a unique ending is added.
    explicit ScratchFolder(const std::string& prefix = "dithora-test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The path of name inside the folder.
    std::string PathOf(const std::string& name) const { return (Path / name).string(); }
    // Writes name inside the folder with these bytes; its path.
    std::string Write(const std::string& name, std::string_view bytes) const;
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    // The names of the folder's entries, sorted.
    std::vector<std::string> Names() const;

    std::filesystem::path Path;
};

} // namespace dithora::test
