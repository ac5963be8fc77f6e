#pragma once
// A 24-bit BMP written byte by byte, so a test can give it a header that lies about its size.

#include <cstddef>
#include <cstdint>
#include <string>

namespace dithora::testing {

// A 40-byte-header, 24-bit BMP of the declared size followed by pixelBytes bytes of mid gray (0x80),
// whether or not that many rows are really there.
inline std::string Bmp24Bytes(std::int32_t width, std::int32_t height, std::size_t pixelBytes) {
    std::string bytes(54, '\0');
    const auto put32 = [&bytes](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
        }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<std::uint32_t>(54 + pixelBytes));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    bytes[26] = 1;  // planes
    bytes[28] = 24; // bits per pixel
    return bytes + std::string(pixelBytes, '\x80');
}

} // namespace dithora::testing
