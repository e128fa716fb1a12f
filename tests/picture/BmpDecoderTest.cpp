#include "BmpDecoder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <QImage>

namespace quorvals {
namespace {

const std::string kSuite = QUORVALS_BMPSUITE;

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<DecodedPicture> decodeFile(const std::string& path) {
    return decodeBmp(readFile(path));
}

// The picture over white, as the suite's reference renderings show transparency.
QImage overWhite(const DecodedPicture& picture) {
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const QColor c = QColor::fromRgba(picture.pixels[std::size_t(y) * picture.width + x]);
            const auto blend = [&](int v) {
                return (v * c.alpha() + 255 * (255 - c.alpha())) / 255;
            };
            image.setPixel(x, y, qRgb(blend(c.red()), blend(c.green()), blend(c.blue())));
        }
    return image;
}

TEST(BmpDecoder, ShowsEveryGoodFileAsItsReferenceRendering) {
    const std::pair<const char*, const char*> suite[] = {
        {"pal1", "pal1"},
        {"pal1wb", "pal1"},
        {"pal1bg", "pal1bg"},
        {"pal4", "pal4"},
        {"pal4gs", "pal4gs"},
        {"pal4rle", "pal4"},
        {"pal8", "pal8"},
        {"pal8-0", "pal8"},
        {"pal8gs", "pal8gs"},
        {"pal8rle", "pal8"},
        {"pal8w126", "pal8w126"},
        {"pal8w125", "pal8w125"},
        {"pal8w124", "pal8w124"},
        {"pal8topdown", "pal8"},
        {"pal8nonsquare", "pal8nonsquare-e"},
        {"pal8os2", "pal8"},
        {"pal8v4", "pal8"},
        {"pal8v5", "pal8"},
        {"rgb16", "rgb16"},
        {"rgb16bfdef", "rgb16"},
        {"rgb16-565", "rgb16-565"},
        {"rgb16-565pal", "rgb16-565"},
        {"rgb24", "rgb24"},
        {"rgb24pal", "rgb24"},
        {"rgb32", "rgb24"},
        {"rgb32bfdef", "rgb24"},
        {"rgb32bf", "rgb24"},
    };
    ASSERT_TRUE(std::filesystem::exists(kSuite + "/g")) << "the bitmap suite is missing";
    for (const auto& [file, reference] : suite) {
        const auto decoded = decodeFile(kSuite + "/g/" + file + ".bmp");
        ASSERT_TRUE(decoded) << file;
        const QImage expected =
            QImage(QString::fromStdString(kSuite + "/html/" + reference + ".png"))
                .convertToFormat(QImage::Format_ARGB32);
        const QImage actual = overWhite(*decoded);
        ASSERT_EQ(actual.size(), expected.size()) << file;
        int differing = 0;
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < actual.width(); ++x)
                differing += actual.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0) << file;
    }
}

TEST(BmpDecoder, RejectsOrDefinesEveryPixelOfBadAndQuestionableFiles) {
    for (const char* folder : {"/b", "/q", "/x"})
        for (const auto& entry : std::filesystem::directory_iterator(kSuite + folder)) {
            const std::vector<std::uint8_t> bytes = readFile(entry.path());
            const auto first = decodeBmp(bytes);
            const auto second = decodeBmp(bytes);
            ASSERT_EQ(first.has_value(), second.has_value()) << entry.path();
            if (first) {
                EXPECT_EQ(first->pixels, second->pixels) << entry.path();
                EXPECT_EQ(first->pixels.size(), std::size_t(first->width) * first->height);
            }
        }
}

TEST(BmpDecoder, RejectsBrokenFilesThatWouldShowUndefinedMemory) {
    for (const char* file : {"shortfile", "reallybig", "badwidth", "badplanes", "badbitcount",
                             "badheadersize", "rletopdown"})
        EXPECT_FALSE(decodeFile(kSuite + "/b/" + file + ".bmp")) << file;
}

// A 24-bit header that claims the given size, followed by only a few bytes of pixels.
std::vector<std::uint8_t> claimedBitmap(std::int32_t width, std::int32_t height,
                                        std::uint32_t compression = 0) {
    std::vector<std::uint8_t> bytes(54 + 16, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = std::uint8_t(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(10, 54);
    put32(14, 40);
    put32(18, std::uint32_t(width));
    put32(22, std::uint32_t(height));
    bytes[26] = 1;
    bytes[28] = compression == 1 ? 8 : 24;
    put32(30, compression);
    return bytes;
}

TEST(BmpDecoder, NeverAllocatesMoreThanTheFileCanFill) {
    EXPECT_FALSE(decodeBmp(claimedBitmap(60000, 60000)));
    EXPECT_FALSE(decodeBmp(claimedBitmap(60000, 60000, 1)));
    EXPECT_FALSE(decodeBmp(claimedBitmap(3, 2))); // two rows of 12 bytes; the file has 16
    const auto tiny = decodeBmp(claimedBitmap(1, 1));
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->pixels, std::vector<std::uint32_t>{0xFF000000});
}

TEST(BmpDecoder, SkippedRlePixelsAreTransparent) {
    auto bytes = claimedBitmap(4, 2, 1);
    bytes.resize(54 + 8);
    // Palette: none given, so index 0 is black. Two pixels, then end of bitmap.
    const std::uint8_t stream[] = {2, 0, 0, 1};
    std::copy(std::begin(stream), std::end(stream), bytes.begin() + 54);
    const auto picture = decodeBmp(bytes);
    ASSERT_TRUE(picture);
    // The bottom row of the file is the last row of the picture.
    EXPECT_EQ(picture->pixels,
              (std::vector<std::uint32_t>{0, 0, 0, 0, 0xFF000000, 0xFF000000, 0, 0}));
}

} // namespace
} // namespace quorvals
