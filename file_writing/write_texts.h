#pragma once
// What the program says when a file can't be written, shared by the export and the command line.

#include <string_view>

namespace dithora::texts {

inline constexpr std::string_view OpenFailed = "There was an error opening the file for writing operations";
inline constexpr std::string_view WriteFailed = "There was an error writing the file "; // then the path

} // namespace dithora::texts
