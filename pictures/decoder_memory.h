#pragma once
// The working memory the decoders hold beyond a few rows (a progressive JPEG's coefficients, an
// interlaced PNG's whole image) is shared by every picture a process decodes at once: a decoder that
// needs such memory reserves it first and waits while other pictures hold too much of it, so the
// process as a whole stays within DecoderMemoryBound however many pictures it takes side by side.

#include <cstdint>

namespace dithora {

// The most one picture's decoder may hold, and the most all of a process's decoders hold together.
inline constexpr std::uint64_t DecoderMemoryBound = std::uint64_t{320} << 20;

// Holds `bytes` (at most DecoderMemoryBound) of the shared budget from construction, waiting until
// they are free, to destruction.
class DecoderMemoryReservation {
public:
    explicit DecoderMemoryReservation(std::uint64_t bytes);
    ~DecoderMemoryReservation();
    DecoderMemoryReservation(const DecoderMemoryReservation&) = delete;
    DecoderMemoryReservation& operator=(const DecoderMemoryReservation&) = delete;

private:
    std::uint64_t bytes_;
};

} // namespace dithora
