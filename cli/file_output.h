#pragma once
// Replacing a file all at once: the bytes go to a temporary file in the same folder, which is moved
// over the target only when every byte is written and flushed. On failure the old file is untouched
// and no temporary file is left.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dithora::cli {

inline constexpr const char* OpenForWritingError =
    "There was an error opening the file for writing operations";
inline constexpr const char* WritingErrorPrefix = "There was an error writing the file ";

// Nothing on success, otherwise the message: the opening error for a target that can't be created
// (a folder, a missing folder, an unwritable file), the writing error with the path for a write that
// fails (a full disk).
std::optional<std::string> ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes);

// All of a file's bytes, or nothing if it can't be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

} // namespace dithora::cli
