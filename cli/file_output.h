#pragma once
// The command line's outputs (exports to standard output aside, previews) are replaced all at once
// by the export's file writer, with the export's message texts.

#include "export/export_texts.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dithora::cli {

inline constexpr const char* OpenForWritingError = texts::OpenFailed.data();
inline constexpr const char* WritingErrorPrefix = texts::WriteFailed.data();

// Nothing on success, otherwise the message: the opening error for a target that can't be created
// (a folder, a missing folder, an unwritable file), the writing error with the path for a write that
// fails (a full disk).
std::optional<std::string> ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes);

// All of a file's bytes, or nothing if it can't be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

} // namespace dithora::cli
