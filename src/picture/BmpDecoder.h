#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorvals {

// A decoded picture: rows from the top, each pixel 0xAARRGGBB.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Reads a Windows or OS/2 bitmap file. Every pixel of the result is defined: pixels that an RLE
// stream skips are transparent, palette indices past the palette are black. Files that are
// broken, truncated, or claim more pixels than they could fill give nothing.
std::optional<DecodedPicture> decodeBmp(std::span<const std::uint8_t> file);

} // namespace quorvals
