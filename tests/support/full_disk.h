#pragma once
// A full disk, made with RLIMIT_FSIZE: a write that would grow a file past the limit fails with EFBIG,
// as a full disk makes it fail (when SIGXFSZ is ignored; otherwise the signal ends the process).

#include <sys/resource.h>

namespace dithora::test {

// Limits the files of this process (and of what it starts later) to bytes, for good: for a child
// process about to run the program under test, which sets up its own SIGXFSZ handling.
void LimitFileSize(rlim_t bytes);

// A full disk for this process while the object lives: file writes past bytes fail with EFBIG,
// SIGXFSZ ignored. The limit and the signal's disposition are restored when it goes.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit previousLimit_{};
    void (*previousHandler_)(int);
};

} // namespace dithora::test
