#pragma once
// The command line's outputs (exports to standard output aside, previews) go through the export's
// file writer, with the export's message texts followed by the system's reason on the same line.

#include "export/export_texts.h"
#include "file_writing/file_writer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dithora::cli {

inline constexpr const char* OpenForWritingError = texts::OpenFailed.data();
inline constexpr const char* WritingErrorPrefix = texts::WriteFailed.data();

// The message for a failed write of path, as shown (names already escaped): the opening error or
// the writing error with the path, then the system's reason in brackets, e.g.
// "There was an error writing the file /out/a.asm (No space left on device)".
std::string WriteFailureText(const std::string& shownPath, const FileWriteStatus& status);

// The outputs of one input, committed together or not at all. Their bytes are flushed to the disk by
// the commit (so that groups committed at once wait for the disk together), or with OnPrepare as each
// is added.
class OutputGroup {
public:
    explicit OutputGroup(FlushTiming flush = FlushTiming::OnCommit) : flush_(flush) {}

    // Makes path ready to receive bytes; the failure message if it can't be. Nothing is visible yet.
    std::optional<std::string> Add(const std::string& path, const std::string& shownPath,
                                   std::string_view bytes);
    // What the output added at index will hold, read back (see PendingFile::ReadBack).
    std::optional<std::string> ReadBack(std::size_t index) const;
    // Whether the output added at index can only be read back once written, by the commit.
    bool ReadsBackWhenWritten(std::size_t index) const;
    // The commit shows check what that output holds once written (nothing where it can't be read
    // back); a message from check fails the group with that message.
    using WrittenCheck = std::function<std::optional<std::string>(std::optional<std::string_view> held)>;
    void CheckWhenWritten(std::size_t index, WrittenCheck check);
    // Commits each group on its own, in order (see CommitGroups): every file is flushed once and each
    // folder synced once for all of them, so a group reported committed is on the disk. The failure
    // message of each group, or nothing for a group committed. The files replaced are left open in
    // replaced, to be closed at leisure.
    static std::vector<std::optional<std::string>> CommitEach(std::span<OutputGroup* const> groups,
                                                              ReplacedFiles& replaced);

private:
    FlushTiming flush_;
    std::vector<std::unique_ptr<PendingFile>> files_;
    std::vector<std::string> shownPaths_;
    // Set by a check that failed at the commit; shared with that check, which outlives a move.
    std::shared_ptr<std::optional<std::string>> checkFailure_ =
        std::make_shared<std::optional<std::string>>();
};

// A file's first bytes, at most limit + 1 of them, so that a caller can tell a file longer than limit
// without reading it all (a sparse file, /dev/zero).
struct FileHead {
    std::string Bytes;
    // More than limit bytes are there: Bytes holds limit + 1 of them.
    bool TooLong = false;
    // A regular file's size, known without reading it.
    std::optional<std::uintmax_t> Size;
};

// Nothing if the file can't be opened or read.
std::optional<FileHead> ReadFileHead(const std::string& path, std::size_t limit);

} // namespace dithora::cli
