/*
 * Keeps one mutex-guarded count of reserved bytes, raised by constructors and lowered by
 * destructors.
 */
#include "pictures/decoder_memory.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace dithora {

namespace {

std::mutex budgetMutex;
std::condition_variable budgetFreed;
std::uint64_t budgetHeld = 0;

} // namespace

// Uncapped, a request above the bound would wait forever.
DecoderMemoryReservation::DecoderMemoryReservation(std::uint64_t bytes)
    : bytes_(std::min(bytes, DecoderMemoryBound)) {
    std::unique_lock lock(budgetMutex);
    budgetFreed.wait(lock, [this] { return budgetHeld + bytes_ <= DecoderMemoryBound; });
    budgetHeld += bytes_;
}

DecoderMemoryReservation::~DecoderMemoryReservation() {
    {
        const std::lock_guard lock(budgetMutex);
        budgetHeld -= bytes_;
    }
    // Waiters need different amounts, so waking just one could pick one that still doesn't fit.
    budgetFreed.notify_all();
}

} // namespace dithora
