/*
 * Lowers RLIMIT_FSIZE, either for good or for an object's lifetime.
 */
#include "tests/support/full_disk.h"

#include <algorithm>
#include <csignal>

namespace dithora::test {

void LimitFileSize(rlim_t bytes) {
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::FullDisk(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previousLimit_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previousLimit_;
    // Only the soft limit drops, because an unprivileged process can't raise a lowered hard limit
    // again; the soft one may not exceed it.
    limit.rlim_cur = std::min(bytes, previousLimit_.rlim_max);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &previousLimit_);
    std::signal(SIGXFSZ, previousHandler_);
}

} // namespace dithora::test
