#include "PictureLoader.h"
#include "QuizError.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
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
    std::filesystem::create_directory(folder / "folder.bmp");
    ::mkfifo((folder / "pipe.bmp").c_str(), 0644);

    EXPECT_EQ(errorOf(folder / "gone.bmp"),
              "Cannot open file \"" + folder / "gone.bmp" + "\". No such file or directory");
    EXPECT_EQ(errorOf(folder / "random.bmp"), "Bitmap image is not valid");
    EXPECT_EQ(errorOf(folder / "empty.BMP"), "Bitmap image is not valid");
    EXPECT_EQ(errorOf(folder / "folder.bmp"), "Bitmap image is not valid");
    EXPECT_EQ(errorOf(folder / "pipe.bmp"), "Bitmap image is not valid"); // and does not block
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
