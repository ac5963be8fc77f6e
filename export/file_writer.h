#pragma once
// Replacing a file without ever leaving it half-written: the bytes go to a fresh temporary file in the
// target's folder, which is moved over the target only after every byte was written and flushed to
// disk. On any failure the temporary file is removed and the target is left as it was.
//
// Paths of any length work: the folders are walked one component at a time, so no system call sees
// more than one name.

#include <string>
#include <string_view>

namespace dithora {

enum class FileWriteResult {
    Written,
    // The target can't be written at all: it is a folder, its folder is missing or not a folder, it
    // is read-only (by its mode bits or for this process), or no file can be created beside it.
    // Nothing was written.
    CannotOpen,
    // A write, the flush or the final move failed; the target is unchanged, no temporary file remains.
    WriteFailed,
};

FileWriteResult ReplaceFileContents(const std::string& path, std::string_view bytes);

} // namespace dithora
