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

// How much of a picture is wanted: its top-left corner, at most this large (at least 1 x 1).
struct TopLeft {
    int width = 1;
    int height = 1;
};

// Where the bytes of a bitmap file come from, so that only the parts needed are read.
class BmpSource {
public:
    virtual ~BmpSource() = default;
    virtual std::uint64_t size() const = 0;
    // Fills out with the bytes at offset; false when they cannot all be read.
    virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

// Reads the top-left corner of a Windows or OS/2 bitmap file: the result is the part of the
// picture within corner. Only that part is decoded, and of an uncompressed file only the bytes
// of its rows are read; an RLE stream is read through, in pieces, to its top row. Every pixel of
// the result is defined: pixels that an RLE stream skips are transparent, palette indices past
// the palette are black. Files that are broken, truncated, or claim more pixels than they could
// fill give nothing, however little of them is wanted.
std::optional<DecodedPicture> decodeBmp(const BmpSource& file, TopLeft corner);
std::optional<DecodedPicture> decodeBmp(std::span<const std::uint8_t> file, TopLeft corner);

} // namespace quorvals
