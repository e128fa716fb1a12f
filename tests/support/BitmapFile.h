#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace quorvals::test {

// The 54 bytes of a Windows bitmap header that claims width x height pixels of the given bits,
// stored from pixelOffset on.
inline std::vector<std::uint8_t> bitmapHeader(std::int32_t width, std::int32_t height,
                                              std::uint16_t bits, std::uint32_t compression,
                                              std::uint32_t pixelOffset) {
    std::vector<std::uint8_t> bytes(54, 0);
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = std::uint8_t(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(10, pixelOffset);
    put32(14, 40);
    put32(18, std::uint32_t(width));
    put32(22, std::uint32_t(height));
    bytes[26] = 1;
    bytes[28] = std::uint8_t(bits);
    put32(30, compression);
    return bytes;
}

// Bytes this process has read from files so far.
inline long long bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

} // namespace quorvals::test
