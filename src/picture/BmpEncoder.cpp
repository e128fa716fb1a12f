/*
 * Builds a 24-bit uncompressed bitmap file in memory from pixels given top row first. The 14-byte
 * file header and the 40-byte info header are written little-endian through put16 and put32. Each
 * pixel row then follows, bottom row first, as blue, green and red bytes padded to a multiple of
 * four. The caller must pass a positive width and height and exactly width times height pixels.
 */
#include "BmpEncoder.h"

#include <cassert>

namespace quorvals {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPixelsPerMetre = 2835; // 72 dpi

void put16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

} // namespace

std::string encodeBmp(int width, int height, std::span<const std::uint32_t> pixels) {
    assert(width > 0 && height > 0 && pixels.size() == std::size_t(width) * std::size_t(height));
    // Three bytes a pixel, rounded up to a multiple of four: a width of 5 gives 15 bytes, (15 + 3)
    // & ~3 = 16, so one padding byte per row.
    const std::size_t rowSize = (std::size_t(width) * 3 + 3) & ~std::size_t{3};
    const std::size_t pixelBytes = rowSize * std::size_t(height);
    const std::size_t offset = kFileHeaderSize + kInfoHeaderSize;

    std::string out;
    out.reserve(offset + pixelBytes);
    out += "BM";
    put32(out, static_cast<std::uint32_t>(offset + pixelBytes));
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(offset));
    put32(out, kInfoHeaderSize);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height)); // positive: rows stored from the bottom
    put16(out, 1);
    put16(out, 24);
    put32(out, 0); // no compression
    put32(out, static_cast<std::uint32_t>(pixelBytes));
    put32(out, kPixelsPerMetre);
    put32(out, kPixelsPerMetre);
    put32(out, 0);
    put32(out, 0);

    out.resize(offset + pixelBytes); // the padding stays zero
    char* row = out.data() + offset;
    // y walks the source from its last row up while row walks the file forward, so the file's
    // first row is the picture's bottom row.
    for (int y = height - 1; y >= 0; --y, row += rowSize) {
        const std::uint32_t* from = pixels.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            // Bytes are stored blue, green, red; the top byte, alpha, is never read.
            row[3 * x] = static_cast<char>(from[x] & 0xFF);
            row[3 * x + 1] = static_cast<char>((from[x] >> 8) & 0xFF);
            row[3 * x + 2] = static_cast<char>((from[x] >> 16) & 0xFF);
        }
    }
    return out;
}

} // namespace quorvals
