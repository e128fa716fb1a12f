#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quorvals {

// Writes a 24-bit uncompressed Windows bitmap, the plainest form every bitmap reader shows.
// The pixels are rows from the top, each 0xAARRGGBB; alpha is dropped, so flatten first.
std::string encodeBmp(int width, int height, std::span<const std::uint32_t> pixels);

} // namespace quorvals
