#pragma once
// What dithora-convert tells its user: the status it exits with, and the lines that name an input or an
// output, every name shown with its control characters spelt out (escape.h).

#include <string>

namespace dithora::cli {

enum ExitStatus : int { ExitSuccess = 0, ExitFailure = 1, ExitUsage = 2 };

inline constexpr const char* OutOfMemoryText = "Out of memory! Cannot load image!";

// The name of an output in messages: escaped, and standard output ("-") by its name.
std::string Shown(const std::string& path);

// A loader's or an exception's message about an input, after the input's name; names escaped.
std::string AboutInput(const std::string& input, const std::string& text);

// A failure message about an output (as Shown), naming the output once.
std::string AboutOutput(const std::string& shownOutput, const std::string& text);

// What a usage error prints: the reason, then where to find the usage.
std::string UsageMessage(const std::string& reason);

} // namespace dithora::cli
