/*
 * Checks that encodeBmp writes an uncompressed 24-bit bitmap that decodeBmp reads back unchanged,
 * at widths needing each amount of row padding.
 */
#include "BmpEncoder.h"

#include "BmpDecoder.h"

#include <gtest/gtest.h>

namespace quorvals {
namespace {

// Widths that need 0, 1, 2 and 3 padding bytes a row, and the picture box's own size.
TEST(BmpEncoder, RoundTripsThroughTheDecoderAtEveryRowPadding) {
    for (const auto& [width, height] : {std::pair{4, 3}, {5, 2}, {6, 1}, {7, 4}, {97, 89}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        std::vector<std::uint32_t> pixels;
        for (int i = 0; i < width * height; ++i)
            pixels.push_back(0xFF000000u | std::uint32_t(i * 2654435761u) >> 8);
        const std::string file = encodeBmp(width, height, pixels);

        // Rows round up to 4 bytes: width 5 gives 15 bytes padded to 16, times the height, after a
        // 54-byte header.
        EXPECT_EQ(file.size(), 54 + std::size_t((width * 3 + 3) / 4 * 4 * height));
        EXPECT_EQ(file[28], 24) << "bits a pixel";
        EXPECT_EQ(file[30], 0) << "no compression";
        const auto decoded =
            decodeBmp(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()),
                      TopLeft{width, height});
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, width);
        EXPECT_EQ(decoded->height, height);
        EXPECT_EQ(decoded->pixels, pixels) << "the first row is the top one";
    }
}

} // namespace
} // namespace quorvals
