#pragma once
// Where the start-up picture is read from. The current folder's copy comes first; an installed
// program started from a desktop menu has the home folder as its current folder, so it falls back
// to the copy installed beside it.

#include <string>

namespace dithora {

// The start-up picture, read from the current folder.
inline constexpr const char* StartupPictureName = "qorlogo.bmp";
// The installed copy, relative to the folder of the program's executable.
inline constexpr const char* InstalledStartupPicture = "../share/dithora/qorlogo.bmp";

// StartupPictureName when the current folder has an entry of that name (good or not: its load
// error is the one to show) or when there is no installed copy beside programFile; otherwise the
// installed copy's path.
std::string FindStartupPicture(const std::string& programFile);

} // namespace dithora
