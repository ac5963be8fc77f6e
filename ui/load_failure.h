#pragma once
// Why a picture file could not be opened, in words that name the file: shown under the loader's own
// message, which stays first.

#include <exception>
#include <string>

namespace dithora {

// "<path>: not a picture: ...", "<path>: cut short: ...", "<path>: too large: <the limit>",
// "<path>: can't be read (<the system's reason>)", ...
std::string LoadFailureReason(const std::string& path, const std::exception& error);

} // namespace dithora
