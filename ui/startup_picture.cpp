/*
 * Picks the start-up picture's path from two file lookups and reports no lookup error itself.
 */
#include "ui/startup_picture.h"

#include <filesystem>
#include <system_error>

namespace dithora {

std::string FindStartupPicture(const std::string& programFile) {
    namespace fs = std::filesystem;
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as an entry.
    if (fs::exists(fs::symlink_status(StartupPictureName, error)) || programFile.empty()) {
        return StartupPictureName;
    }
    const fs::path installed = fs::path(programFile).parent_path() / InstalledStartupPicture;
    if (fs::is_regular_file(installed, error)) {
        return installed.lexically_normal().string();
    }
    return StartupPictureName;
}

} // namespace dithora
