#include "cli/open_files.h"

#include <dirent.h>
#include <limits>
#include <sys/resource.h>

namespace dithora::cli {

namespace {

// The descriptors open now, listed in /proc; where it can't be read, a guess a process rarely passes
// before its batch starts.
std::size_t DescriptorsOpen() {
    constexpr std::size_t Guess = 32;
    DIR* const listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) {
        return Guess;
    }
    std::size_t open = 0;
    while (const dirent* entry = ::readdir(listing)) {
        open += entry->d_name[0] != '.' ? 1 : 0;
    }
    ::closedir(listing);
    return open > 0 ? open - 1 : 0; // the listing's own descriptor is closed again
}

} // namespace

std::size_t DescriptorsFree() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::numeric_limits<std::size_t>::max();
    }
    const std::size_t open = DescriptorsOpen();
    return limit.rlim_cur > open ? static_cast<std::size_t>(limit.rlim_cur) - open : 0;
}

} // namespace dithora::cli
