#pragma once
// What the program says when a file could not be replaced, for the export dialog and the command
// line alike.

#include "file_writing/file_writer.h"

#include <optional>
#include <string>

namespace dithora {

// Nothing for a written file; otherwise "There was an error opening the file for writing operations"
// for a target that can't be created (a folder, a missing folder, an unwritable file), or "There was
// an error writing the file " and the path for a write that failed (a full disk).
std::optional<std::string> FileWriteFailureText(FileWriteResult result, const std::string& path);

} // namespace dithora
