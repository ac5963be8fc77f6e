/*
 * Finds out which vector instruction sets the program may use and keeps the answer for the life of
 * the process. VectorSupport runs AskProcessor in the initialiser of a local static, which C++
 * runs once even when threads make the first call together.
 */
#include "core/vector_support.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace dithora {

namespace {

TVectorSupport AskProcessor() {
    TVectorSupport support;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return support;
    }
    support.Ssse3 = (ecx & bit_SSSE3) != 0;
    // AVX2 also needs the system to save the 256-bit registers: XCR0 bits 1 (SSE) and 2 (AVX).
    const bool systemSavesAvx = (ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0 && [] {
        unsigned low = 0;
        unsigned high = 0;
        asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        return (low & 6U) == 6U;
    }();
    // Leaf 7 overwrites all four registers, so the leaf 1 bits must be read before this call.
    if (systemSavesAvx && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
        support.Avx2 = (ebx & bit_AVX2) != 0;
    }
#endif
    return support;
}

} // namespace

const TVectorSupport& VectorSupport() {
    static const TVectorSupport support = AskProcessor();
    return support;
}

} // namespace dithora
