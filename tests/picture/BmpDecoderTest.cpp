/*
 * Checks decodeBmp against the bitmap suite on disk and against small bitmaps built here from a
 * claimed header. Good files are decoded, blended over white, and compared pixel by pixel with the
 * suite's PNG renderings cut to the corner asked for. Bad and questionable files must be refused
 * or decoded the same way twice, within that corner. Built bitmaps check which size claims the
 * data can back, that only the rows on show are read, and that pixels an RLE stream skips come out
 * as zero.
 */
#include "BmpDecoder.h"

#include "BitmapFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <QImage>

namespace quorvals {
namespace {

// QUORVALS_BMPSUITE is a macro from the build; the tests read its g, b, q, x and html folders.
const std::string kSuite = QUORVALS_BMPSUITE;
// The picture box shows this much of a picture.
constexpr TopLeft kShown{97, 89};

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A path that cannot be opened gives an empty vector, not an exception, so decodeBmp sees no
    // bytes.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<DecodedPicture> decodeFile(const std::string& path, TopLeft corner = kShown) {
    return decodeBmp(readFile(path), corner);
}

// The picture over white, as the suite's reference renderings show transparency.
QImage overWhite(const DecodedPicture& picture) {
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Pixels are row-major, so pixel (x, y) is at index y * width + x.
            const QColor c = QColor::fromRgba(picture.pixels[std::size_t(y) * picture.width + x]);
            const auto blend = [&](int v) {
                // Alpha 255 keeps v and alpha 0 gives 255, which is white; v 0 at alpha 128 gives
                // (0 + 255 * 127) / 255 = 127.
                return (v * c.alpha() + 255 * (255 - c.alpha())) / 255;
            };
            // qRgb makes every pixel opaque, so only the blended colour is compared.
            image.setPixel(x, y, qRgb(blend(c.red()), blend(c.green()), blend(c.blue())));
        }
    return image;
}

TEST(BmpDecoder, ShowsEveryGoodFileAsItsReferenceRendering) {
    // Each pair is a file in g and its rendering in html; several files encode one picture in
    // different ways and share a rendering.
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
    // Stops at once with one message when the suite is absent, instead of failing once for every
    // file.
    ASSERT_TRUE(std::filesystem::exists(kSuite + "/g")) << "the bitmap suite is missing";
    // The corner on show, a single pixel, and the whole picture.
    for (const TopLeft corner : {kShown, TopLeft{1, 1}, TopLeft{100000, 100000}})
        for (const auto& [file, reference] : suite) {
            const auto decoded = decodeFile(kSuite + "/g/" + file + ".bmp", corner);
            ASSERT_TRUE(decoded) << file;
            const QImage whole =
                QImage(QString::fromStdString(kSuite + "/html/" + reference + ".png"))
                    .convertToFormat(QImage::Format_ARGB32);
            // The reference is cut to the same corner as the decode, e.g. a 127 x 64 rendering at
            // 97 x 89 gives 97 x 64; the 100000 corner keeps the whole rendering.
            const QImage expected = whole.copy(0, 0, std::min(whole.width(), corner.width),
                                               std::min(whole.height(), corner.height));
            const QImage actual = overWhite(*decoded);
            // Sizes must match first, because the loop below indexes the expected image by the
            // actual image's size.
            ASSERT_EQ(actual.size(), expected.size()) << file << " " << corner.width;
            int differing = 0;
            for (int y = 0; y < actual.height(); ++y)
                for (int x = 0; x < actual.width(); ++x)
                    differing += actual.pixel(x, y) != expected.pixel(x, y);
            EXPECT_EQ(differing, 0) << file << " " << corner.width;
        }
}

// These files have no rendering, so two decodes of the same bytes must agree, and any result must
// hold exactly width * height pixels inside the corner.
TEST(BmpDecoder, RejectsOrDefinesEveryPixelOfBadAndQuestionableFiles) {
    for (const char* folder : {"/b", "/q", "/x"})
        for (const auto& entry : std::filesystem::directory_iterator(kSuite + folder)) {
            const std::vector<std::uint8_t> bytes = readFile(entry.path());
            const auto first = decodeBmp(bytes, kShown);
            const auto second = decodeBmp(bytes, kShown);
            ASSERT_EQ(first.has_value(), second.has_value()) << entry.path();
            if (first) {
                EXPECT_EQ(first->pixels, second->pixels) << entry.path();
                EXPECT_EQ(first->pixels.size(), std::size_t(first->width) * first->height);
                EXPECT_LE(first->width, kShown.width);
                EXPECT_LE(first->height, kShown.height);
            }
        }
}

// These files must be refused outright; decoding them consistently is not enough.
TEST(BmpDecoder, RejectsBrokenFilesThatWouldShowUndefinedMemory) {
    for (const char* file : {"shortfile", "reallybig", "badwidth", "badplanes", "badbitcount",
                             "badheadersize", "rletopdown"})
        EXPECT_FALSE(decodeFile(kSuite + "/b/" + file + ".bmp")) << file;
}

// A bitmap claiming width x height pixels of the given bits, with a palette of black and white
// when it has one, followed by dataBytes of pixels, all zero.
struct Claim {
    std::int32_t width, height;
    // Defaults are 24 bits, no compression and 16 bytes of pixel data.
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::size_t dataBytes = 16;
};

// Opaque ARGB black and white, which palette entries 0 and 1 decode to.
constexpr std::uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

std::vector<std::uint8_t> claimedBitmap(const Claim& claim) {
    // Two palette entries of 4 bytes each, only for 8 bits or fewer; the pixel data follows the
    // 54-byte header and the palette.
    const std::size_t paletteBytes = claim.bits <= 8 ? 8 : 0;
    const std::size_t pixelOffset = 54 + paletteBytes;
    std::vector<std::uint8_t> bytes =
        test::bitmapHeader(claim.width, claim.height, claim.bits, claim.compression, pixelOffset);
    // Resizing zero-fills the palette and the data, so entry 0 stays black and every pixel uses
    // index 0.
    bytes.resize(pixelOffset + claim.dataBytes, 0);
    if (paletteBytes) // entry 0 black, entry 1 white
        std::fill(bytes.begin() + 58, bytes.begin() + 61, 0xFF);
    return bytes;
}

TEST(BmpDecoder, RefusesWhatTheDataCannotFillAndNothingValidForItsSize) {
    const std::int32_t most = std::numeric_limits<std::int32_t>::max();
    // Each case pairs a claim with whether decodeBmp must accept it.
    const struct {
        Claim claim;
        bool valid;
    } cases[] = {
        {{60000, 60000}, false},
        {{60000, 60000, 8, 1}, false},
        {{most, most, 32}, false},
        {{3, 2}, false}, // two rows of 12 bytes; the file has 16
        {{1, 1}, true},
        {{8192, 4097, 1, 0, 4097 * 1024}, true}, // 4 MB holds every pixel of it
        {{8192, 4097, 1, 0, 4097 * 1024 - 1}, false},
        {{5792, 5792, 8, 1, 3400}, true}, // skips could reach every row
        {{5792, 5792, 8, 1, 500}, false},
    };
    // Worked sizes: a 24-bit row of 3 pixels is 9 bytes padded to 12, so two rows need 24 of the
    // 16 bytes present; a 1-bit row of 8192 pixels is 1024 bytes, so 4097 rows need exactly 4097 *
    // 1024 bytes.
    for (const auto& [claim, valid] : cases) {
        const auto picture = decodeBmp(claimedBitmap(claim), kShown);
        EXPECT_EQ(picture.has_value(), valid) << claim.width << " x " << claim.height;
        if (picture) {
            // Accepted pictures are clipped to the corner: 8192 x 4097 gives 97 x 89, and 1 x 1
            // stays 1 x 1.
            EXPECT_EQ(picture->width, std::min(claim.width, kShown.width));
            EXPECT_EQ(picture->height, std::min(claim.height, kShown.height));
            EXPECT_EQ(picture->pixels.size(), std::size_t(picture->width) * picture->height);
        }
    }
    // A 1 x 1 pixel of three zero bytes decodes as opaque black.
    EXPECT_EQ(decodeBmp(claimedBitmap({1, 1}), kShown)->pixels, std::vector<std::uint32_t>{kBlack});
}

TEST(BmpDecoder, ShowsTheTopRowsOfAHugeBitmapStoredLast) {
    Claim claim{8192, 4097, 1, 0, 4097 * 1024};
    auto bytes = claimedBitmap(claim);
    // A positive height stores rows bottom-up, so the file's last 1024-byte row is the picture's
    // top row.
    const std::size_t lastRow = bytes.size() - 1024;
    // The leftmost pixel is the high bit: 1011 gives white, black, white, white, and the zero bits
    // that follow give black.
    bytes[lastRow] = 0b1011'0000;        // the picture's top row
    bytes[lastRow - 1024] = 0b1000'0000; // the one below it
    const auto picture = decodeBmp(bytes, kShown);
    ASSERT_TRUE(picture);
    // The picture is clipped to 97 wide, so rows are indexed by 97, not 8192.
    const auto at = [&](int x, int y) { return picture->pixels[std::size_t(y) * 97 + x]; };
    EXPECT_EQ((std::vector{at(0, 0), at(1, 0), at(2, 0), at(3, 0), at(4, 0)}),
              (std::vector{kWhite, kBlack, kWhite, kWhite, kBlack}));
    EXPECT_EQ((std::vector{at(0, 1), at(1, 1), at(0, 2)}), (std::vector{kWhite, kBlack, kBlack}));
}

TEST(BmpDecoder, SkipsAnRleStreamUpToTheRowsOnShow) {
    // A 3.4 KB file claiming 5792 x 5792: skips of 255 rows up to the top row, ten white pixels.
    auto bytes = claimedBitmap({5792, 5792, 8, 1, 3400});
    // Pixel data starts at 62, after the 54-byte header and the 8-byte palette.
    std::size_t at = 62;
    // Each {0, 2, 0, 255} is a delta that moves 0 right and 255 rows on; 22 of them reach row
    // 5610, and the final 5791 % 255 = 181 lands on row 5791, the top row.
    for (int row = 0; row + 255 <= 5791; row += 255)
        for (const int b : {0, 2, 0, 255})
            bytes[at++] = std::uint8_t(b);
    // {10, 1} is a run of ten pixels of index 1, which is white, and {0, 1} ends the bitmap; the
    // stream uses 96 of the 3400 bytes.
    for (const int b : {0, 2, 0, 5791 % 255, 10, 1, 0, 1})
        bytes[at++] = std::uint8_t(b);
    const auto picture = decodeBmp(bytes, kShown);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixels.size(), std::size_t(97) * 89);
    EXPECT_EQ(std::count(picture->pixels.begin(), picture->pixels.begin() + 10, kWhite), 10);
    // Every pixel the stream skipped stays zero, transparent, not palette black.
    EXPECT_EQ(std::count(picture->pixels.begin() + 10, picture->pixels.end(), 0u), 97 * 89 - 10);
}

TEST(BmpDecoder, SkippedRlePixelsAreTransparent) {
    // Four data bytes hold exactly the stream below.
    auto bytes = claimedBitmap({4, 2, 8, 1, 4});
    // Two black pixels, then end of bitmap.
    const std::uint8_t stream[] = {2, 0, 0, 1};
    std::copy(std::begin(stream), std::end(stream), bytes.begin() + 62);
    const auto picture = decodeBmp(bytes, kShown);
    ASSERT_TRUE(picture);
    // The bottom row of the file is the last row of the picture.
    EXPECT_EQ(picture->pixels, (std::vector<std::uint32_t>{0, 0, 0, 0, kBlack, kBlack, 0, 0}));
}

} // namespace
} // namespace quorvals
