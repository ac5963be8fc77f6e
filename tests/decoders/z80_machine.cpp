/*
 * Runs a program image on an emulated Z80 and reports its final registers, its running time and
 * where it wrote. The emulator reaches memory through static callbacks that get the machine as
 * user data. Run sets the registers and the allowed output range before the first step, and
 * WriteMemory sorts every write by that range and the stack. Memory is not restored between runs,
 * so a later run starts with what the earlier one left.
 */
#include "z80_machine.h"

#include <z80ex.h>

#include <algorithm>

namespace dithora::test {
namespace {

Z80EX_BYTE ReadPort(Z80EX_CONTEXT*, Z80EX_WORD, void*) {
    return 0xFF;
}
void WritePort(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE ReadInterruptVector(Z80EX_CONTEXT*, void*) {
    return 0xFF;
}

} // namespace

TZ80Machine::TZ80Machine(std::span<const std::uint8_t> image) {
    std::copy_n(image.begin(), std::min(image.size(), Memory.size()), Memory.begin());
    // The emulator keeps this pointer for its callbacks, so the machine must stay at its address;
    // that is why it cannot be copied.
    Cpu = z80ex_create(&ReadMemory, this, &WriteMemory, this, &ReadPort, nullptr, &WritePort, nullptr,
                       &ReadInterruptVector, nullptr);
}

TZ80Machine::~TZ80Machine() {
    z80ex_destroy(Cpu);
}

TZ80Result TZ80Machine::Run(std::uint16_t hl, std::uint16_t de, std::uint16_t bc, std::uint64_t maxTStates) {
    // The reset comes first because it changes registers itself, PC among them.
    z80ex_reset(Cpu);
    z80ex_set_reg(Cpu, regPC, 0);
    z80ex_set_reg(Cpu, regSP, StackTop);
    z80ex_set_reg(Cpu, regHL, hl);
    z80ex_set_reg(Cpu, regDE, de);
    z80ex_set_reg(Cpu, regBC, bc);
    z80ex_set_reg(Cpu, regIX, SentinelIX);
    z80ex_set_reg(Cpu, regIY, SentinelIY);
    z80ex_set_reg(Cpu, regAF_, SentinelAF);
    z80ex_set_reg(Cpu, regBC_, SentinelBC);
    z80ex_set_reg(Cpu, regDE_, SentinelDE);
    z80ex_set_reg(Cpu, regHL_, SentinelHL);
    AllowedStart = de;
    // The end is kept in 32 bits: 0xC000 + 0x4000 is 0x10000, which 16 bits would turn into 0.
    AllowedEnd = static_cast<std::uint32_t>(de) + bc;
    StrayWrites.clear();
    StackDepth = 0;

    std::uint64_t tStates = 0;
    // The limit is checked between instructions, so the count may pass it by part of one.
    while (!z80ex_doing_halt(Cpu) && tStates < maxTStates) {
        tStates += static_cast<std::uint64_t>(z80ex_step(Cpu));
    }
    return {z80ex_get_reg(Cpu, regHL),
            z80ex_get_reg(Cpu, regDE),
            z80ex_get_reg(Cpu, regBC),
            z80ex_get_reg(Cpu, regSP),
            z80ex_get_reg(Cpu, regIX),
            z80ex_get_reg(Cpu, regIY),
            z80ex_get_reg(Cpu, regAF_),
            z80ex_get_reg(Cpu, regBC_),
            z80ex_get_reg(Cpu, regDE_),
            z80ex_get_reg(Cpu, regHL_),
            z80ex_doing_halt(Cpu) != 0,
            tStates,
            StrayWrites,
            StackDepth};
}

std::uint8_t TZ80Machine::ReadMemory(_z80_cpu_context*, std::uint16_t address, int, void* self) {
    return static_cast<TZ80Machine*>(self)->Memory[address];
}

void TZ80Machine::WriteMemory(_z80_cpu_context*, std::uint16_t address, std::uint8_t value, void* self) {
    auto& machine = *static_cast<TZ80Machine*>(self);
    const bool inOutput = address >= machine.AllowedStart && address < machine.AllowedEnd;
    const bool inStack = address >= StackTop - StackUse && address < StackTop;
    // The stack is tested first, so a write there is never stray. A push from 0xFFF0 writes 0xFFEF
    // and 0xFFEE and gives a depth of 2.
    if (inStack) {
        machine.StackDepth = std::max(machine.StackDepth, StackTop - address);
    } else if (!inOutput) {
        machine.StrayWrites.push_back(address);
    }
    machine.Memory[address] = value;
}

} // namespace dithora::test
