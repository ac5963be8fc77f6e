#include "cli/file_output.h"

#include "export/file_writer.h"

#include <fstream>
#include <sstream>

namespace dithora::cli {

std::optional<std::string> ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    switch (ReplaceFileContents(path, text)) {
    case FileWriteResult::Written:
        return std::nullopt;
    case FileWriteResult::CannotOpen:
        return OpenForWritingError;
    case FileWriteResult::WriteFailed:
        break;
    }
    return WritingErrorPrefix + path;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return content.str();
}

} // namespace dithora::cli
