/*
 * Turns a write result into message text, adding the path only for a failed write.
 */
#include "file_writing/write_failure.h"

#include "file_writing/write_texts.h"

namespace dithora {

std::optional<std::string> FileWriteFailureText(FileWriteResult result, const std::string& path) {
    switch (result) {
    case FileWriteResult::Written:
        return std::nullopt;
    case FileWriteResult::CannotOpen:
        return std::string(texts::OpenFailed);
    case FileWriteResult::WriteFailed:
        break;
    }
    // Having no default above, any value outside the enumerators also lands here and reports
    // failure.
    return std::string(texts::WriteFailed) + path;
}

} // namespace dithora
