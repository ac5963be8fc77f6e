#pragma once
// How many more files this process may open, under its limit on open files (RLIMIT_NOFILE).

#include <cstddef>

namespace dithora::cli {

// The limit less the descriptors open now; the largest size_t where there is no limit.
std::size_t DescriptorsFree();

} // namespace dithora::cli
