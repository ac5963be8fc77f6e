#pragma once
// What the processor offers the vector paths. Asked with CPUID once, when a vector path is first
// wanted: the compiler's __builtin_cpu_supports would bring in a start-up routine that asks on every
// process start, the command line's too, which needs none of it, and in a virtual machine each CPUID
// is a trip to the host. All false on processors other than x86 ones.

namespace dithora {

struct TVectorSupport {
    bool Ssse3 = false;
    bool Avx2 = false;
};

const TVectorSupport& VectorSupport();

} // namespace dithora
