// libFuzzer entry point; the body lives in fuzz_entries.cpp so the replay test runs the same code.
#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return dithora::FuzzUnpack(data, size);
}
