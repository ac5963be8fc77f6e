/*
 * Outputs are written in two steps: Add prepares a pending file, and CommitEach later commits many
 * groups in one call and turns each result into a message. An output's index is its order of
 * adding, and ReadBack and the checks rely on it, so they belong between Add and the commit, which
 * empties the group. Apart from that, ReadFileHead reads a bounded start of an input.
 */
#include "cli/file_output.h"

#include "file_writing/write_failure.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace dithora::cli {

std::string WriteFailureText(const std::string& shownPath, const FileWriteStatus& status) {
    std::string text = FileWriteFailureText(status.Result, shownPath).value_or("");
    if (status.SystemError != 0) {
        text += " (";
        text += std::strerror(status.SystemError);
        text += ")";
    }
    return text;
}

std::optional<std::string> OutputGroup::Add(const std::string& path, const std::string& shownPath,
                                            std::string_view bytes) {
    std::unique_ptr<PendingFile> pending;
    const FileWriteStatus status =
        PendingFile::Prepare(path, bytes, pending, TemporaryFiles::UnnamedWhereSupported, flush_);
    // A file that can't be prepared is not added, which keeps files_ and shownPaths_ the same
    // length.
    if (status.Result != FileWriteResult::Written) {
        return WriteFailureText(shownPath, status);
    }
    files_.push_back(std::move(pending));
    shownPaths_.push_back(shownPath);
    return std::nullopt;
}

std::optional<std::string> OutputGroup::ReadBack(std::size_t index) const {
    std::string bytes;
    if (files_[index]->ReadBack(bytes).Result != FileWriteResult::Written) {
        return std::nullopt;
    }
    return bytes;
}

bool OutputGroup::ReadsBackWhenWritten(std::size_t index) const {
    return files_[index]->ReadsBackWhenWritten();
}

void OutputGroup::CheckWhenWritten(std::size_t index, WrittenCheck check) {
    // The commit learns only pass or fail from the returned bool; the message itself waits in
    // checkFailure_ for CommitEach.
    files_[index]->CheckWhenWritten(
        [failure = checkFailure_, check = std::move(check)](std::optional<std::string_view> held) {
            *failure = check(held);
            return !failure->has_value();
        });
}

std::vector<std::optional<std::string>> OutputGroup::CommitEach(std::span<OutputGroup* const> groups,
                                                                ReplacedFiles& replaced) {
    std::vector<std::vector<PendingFile*>> files(groups.size());
    std::vector<CommitGroup> commits(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (const auto& file : groups[g]->files_) {
            files[g].push_back(file.get());
        }
        commits[g].Files = files[g];
    }
    CommitGroups(commits, &replaced);
    std::vector<std::optional<std::string>> failures(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // A check's own message comes first, as it says more than the commit's status.
        if (*groups[g]->checkFailure_) {
            failures[g] = std::move(**groups[g]->checkFailure_);
        } else if (commits[g].Status.Result != FileWriteResult::Written) {
            // Failed can index shownPaths_ because the files were handed over in the order they
            // were added.
            failures[g] = WriteFailureText(groups[g]->shownPaths_[commits[g].Failed], commits[g].Status);
        }
        groups[g]->files_.clear();
        groups[g]->shownPaths_.clear();
    }
    return failures;
}

std::optional<FileHead> ReadFileHead(const std::string& path, std::size_t limit) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (file == nullptr) {
        return std::nullopt;
    }
    FileHead head;
    struct stat status {};
    // Asks the open file, not the path, so the size belongs to the file being read even if the
    // path is replaced meanwhile.
    if (::fstat(::fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode)) {
        head.Size = static_cast<std::uintmax_t>(status.st_size);
    }
    // One byte past limit proves the file longer: with limit 10, an 11-byte file sets TooLong and
    // a 10-byte one doesn't. SIZE_MAX stays as it is, since adding 1 would wrap to 0 and read
    // nothing.
    const std::size_t wanted = limit == SIZE_MAX ? limit : limit + 1;
    char buffer[64 * 1024];
    while (head.Bytes.size() < wanted) {
        const std::size_t ask = std::min(sizeof buffer, wanted - head.Bytes.size());
        const std::size_t got = std::fread(buffer, 1, ask, file.get());
        head.Bytes.append(buffer, got);
        // A short read means the end or an error, which ferror tells apart below.
        if (got < ask) {
            break;
        }
    }
    if (std::ferror(file.get()) != 0) {
        return std::nullopt;
    }
    head.TooLong = head.Bytes.size() > limit;
    return head;
}

} // namespace dithora::cli
