#include "PictureLoader.h"

#include "QuizError.h"
#include "TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace quorvals {
namespace {

using test::TempFolder;

std::string errorOf(const std::string& path) {
    try {
        loadPictureFile(path);
    } catch (const QuizError& error) {
        return error.what();
    }
    return "loaded";
}

TEST(PictureLoader, ReportsEachKindOfFailureInItsOwnWords) {
    TempFolder folder;
    folder.write("random.bmp", "\x01\x02 not a bitmap at all");
    folder.write("empty.BMP", "");
    folder.write("photo.png", "whatever");
    std::string truncated = "BM";
    {
        std::ifstream in(std::string(QUORVALS_BMPSUITE) + "/g/rgb24.bmp", std::ios::binary);
        const std::string whole{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        truncated = whole.substr(0, whole.size() / 2);
    }
    folder.write("truncated.bmp", truncated);
    // A header that claims 60000 x 60000 pixels of 32 bits, followed by a few bytes.
    std::string huge(70, '\0');
    const unsigned char header[] = {'B', 'M', 0, 0,    0,    0, 0, 0,    0,    0, 54, 0, 0, 0,  40,
                                    0,   0,   0, 0x60, 0xEA, 0, 0, 0x60, 0xEA, 0, 0,  1, 0, 32, 0};
    std::copy(std::begin(header), std::end(header), huge.begin());
    folder.write("huge.bmp", huge);
    std::filesystem::create_symlink(folder / "nowhere", folder / "dangling.bmp");
    std::filesystem::create_directory(folder / "folder.bmp");
    ::mkfifo((folder / "pipe.bmp").c_str(), 0644);

    EXPECT_EQ(errorOf(folder / "gone.bmp"),
              "Cannot open file \"" + folder / "gone.bmp" + "\". No such file or directory");
    EXPECT_EQ(errorOf(folder / "random.bmp"), "Bitmap image is not valid");
    EXPECT_EQ(errorOf(folder / "empty.BMP"), "Bitmap image is not valid");
    EXPECT_EQ(errorOf(folder / "folder.bmp"), "Bitmap image is not valid");
    EXPECT_EQ(errorOf(folder / "pipe.bmp"), "Bitmap image is not valid"); // and does not block
    EXPECT_EQ(errorOf(folder / "truncated.bmp"), "Bitmap image is not valid");
    EXPECT_EQ(errorOf(folder / "huge.bmp"), "Bitmap image is not valid");
    EXPECT_EQ(errorOf(folder / "dangling.bmp"),
              "Cannot open file \"" + folder / "dangling.bmp" + "\". No such file or directory");
    EXPECT_EQ(errorOf(folder / "photo.png"), "Unknown picture file extension (.png)");
    EXPECT_EQ(errorOf(folder / "noending"), "Unknown picture file extension (.)");
}

TEST(PictureLoader, LoadsBitmapsInAnyCaseOfEndingAs32Bit) {
    TempFolder folder;
    std::filesystem::copy_file(std::string(QUORVALS_BMPSUITE) + "/b/pal8badindex.bmp",
                               folder / "bad.Index.BMP");
    const QImage image = loadPictureFile(folder / "bad.Index.BMP");
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_FALSE(image.isNull());
}

} // namespace
} // namespace quorvals
