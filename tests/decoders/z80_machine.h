#pragma once
// A Z80 with 64 KiB of RAM on z80ex, for running assembled test programs that start at address 0
// and end in HALT.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct _z80_cpu_context;

namespace dithora::test {

// The stack the programs run on: SP starts at StackTop; StackUse bytes below it may be written.
inline constexpr std::uint16_t StackTop = 0xFFF0;
inline constexpr std::uint16_t StackUse = 16;

struct TZ80Result {
    std::uint16_t HL, DE, BC, SP, IX, IY, AltAF, AltBC, AltDE, AltHL;
    bool Halted;
    // From address 0 to the HALT, the HALT included.
    std::uint64_t TStates;
    std::vector<std::uint16_t> StrayWrites;
    // Bytes below StackTop that were written: the return address and whatever the program pushed.
    int StackDepth;
};

class TZ80Machine {
public:
    // Loads image at address 0; the rest of memory is 0.
    explicit TZ80Machine(std::span<const std::uint8_t> image);
    ~TZ80Machine();
    TZ80Machine(const TZ80Machine&) = delete;
    TZ80Machine& operator=(const TZ80Machine&) = delete;

    // Sets HL, DE and BC, sentinels in IX, IY and the shadow registers, and runs from address 0
    // until HALT, or until maxTStates have passed. A write outside [de, de + bc) and the stack is
    // reported as stray.
    TZ80Result Run(std::uint16_t hl, std::uint16_t de, std::uint16_t bc, std::uint64_t maxTStates);

    std::array<std::uint8_t, 0x10000> Memory{};

private:
    static std::uint8_t ReadMemory(_z80_cpu_context*, std::uint16_t address, int, void* self);
    static void WriteMemory(_z80_cpu_context*, std::uint16_t address, std::uint8_t value, void* self);

    _z80_cpu_context* Cpu;
    std::uint32_t AllowedStart = 0;
    std::uint32_t AllowedEnd = 0;
    std::vector<std::uint16_t> StrayWrites;
    int StackDepth = 0;
};

// The sentinels Run puts in the registers the decoder leaves alone.
inline constexpr std::uint16_t SentinelIX = 0x1357, SentinelIY = 0x2468, SentinelAF = 0x1122,
                               SentinelBC = 0x3344, SentinelDE = 0x5566, SentinelHL = 0x7788;

} // namespace dithora::test
