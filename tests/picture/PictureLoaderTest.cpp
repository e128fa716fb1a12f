/*
 * Checks loadPictureFile and Metafile on files built in a TempFolder. Each kind of failure must
 * throw a QuizError with its own message. Bitmaps and icons load as ARGB32 clipped to the 97 x 89
 * box. Metafiles are drawn at their natural size and clipped to the box, and those that would make
 * the renderer overreach are refused. For a huge sparse bitmap, the bytes actually read are
 * counted to show that only the corner on show is fetched.
 */
#include "PictureLoader.h"

#include "BitmapFile.h"
#include "Metafile.h"
#include "Metafiles.h"
#include "QuizError.h"
#include "TempFolder.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvals {
namespace {

using test::TempFolder;

// The picture box shows this much of a picture.
const QSize kShown(97, 89);

// Gives the error's text, or "loaded" on success, so a single EXPECT_EQ checks both the outcome
// and the wording.
std::string errorOf(const std::string& path) {
    try {
        loadPictureFile(path, kShown);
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
        // Half of a valid 24-bit file keeps its header but loses pixel data the header promises.
        truncated = whole.substr(0, whole.size() / 2);
    }
    folder.write("truncated.bmp", truncated);
    // A header that claims 60000 x 60000 pixels of 32 bits, followed by a few bytes.
    std::string huge(70, '\0');
    const unsigned char header[] = {'B', 'M', 0, 0,    0,    0, 0, 0,    0,    0, 54, 0, 0, 0,  40,
                                    0,   0,   0, 0x60, 0xEA, 0, 0, 0x60, 0xEA, 0, 0,  1, 0, 32, 0};
    std::copy(std::begin(header), std::end(header), huge.begin());
    folder.write("huge.bmp", huge);
    // A dangling link fails as a missing file does, while a folder or a pipe with a bitmap ending
    // is an invalid bitmap.
    std::filesystem::create_symlink(folder / "nowhere", folder / "dangling.bmp");
    std::filesystem::create_directory(folder / "folder.bmp");
    ::mkfifo((folder / "pipe.bmp").c_str(), 0644);
    // Six icon header bytes followed by text, where the icon's data should be.
    folder.write("damaged.ico", std::string("\0\0\1\0\1\0", 6) + "cut short");
    // Valid metafiles cut short, the Windows one to 60 bytes and the enhanced one to 100.
    folder.write("damaged.wmf", test::wmfPicture(40, 30, {1, 1, 9, 9, 0}).substr(0, 60));
    folder.write("damaged.EMF", test::emfPicture(40, 30, {1, 1, 9, 9, 0}).substr(0, 100));
    ::mkfifo((folder / "pipe.emf").c_str(), 0644);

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
    EXPECT_EQ(errorOf(folder / "damaged.ico"), "Icon image is not valid");
    EXPECT_EQ(errorOf(folder / "damaged.wmf"), "Metafile is not valid");
    EXPECT_EQ(errorOf(folder / "damaged.EMF"), "Metafile is not valid");
    EXPECT_EQ(errorOf(folder / "pipe.emf"), "Metafile is not valid");
    // The ending is quoted in the message; a name with no dot gives an empty one.
    EXPECT_EQ(errorOf(folder / "photo.png"), "Unknown picture file extension (.png)");
    EXPECT_EQ(errorOf(folder / "noending"), "Unknown picture file extension (.)");
}

TEST(PictureLoader, LoadsBitmapsInAnyCaseOfEndingAs32Bit) {
    TempFolder folder;
    // A suite file with a bad palette index must still load, and its name has extra dots and an
    // upper-case ending.
    std::filesystem::copy_file(std::string(QUORVALS_BMPSUITE) + "/b/pal8badindex.bmp",
                               folder / "bad.Index.BMP");
    QImage icon(120, 20, QImage::Format_ARGB32);
    icon.fill(Qt::green);
    // Qt writes a 120 x 20 icon, which the box clips to 97 wide and leaves 20 high.
    ASSERT_TRUE(icon.save(QString::fromStdString(folder / "wide.ICO"), "ICO"));
    const QImage image = loadPictureFile(folder / "bad.Index.BMP", kShown);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_FALSE(image.isNull());
    const QImage shownIcon = loadPictureFile(folder / "wide.ICO", kShown);
    EXPECT_EQ(shownIcon.format(), QImage::Format_ARGB32);
    EXPECT_EQ(shownIcon.size(), QSize(97, 20));
    // The clipped icon's last pixel is still opaque green.
    EXPECT_EQ(shownIcon.pixel(96, 19), qRgb(0, 255, 0));
}

// Pixels more than a pixel away from the rectangle's edges, where smoothing may blend, match the
// reference: the rectangle in its colour on the ground, cut to the corner on show.
void expectRectangleDrawn(const QImage& image, QSize natural, test::FilledRectangle box,
                          QRgb ground) {
    ASSERT_EQ(image.size(), natural.boundedTo(kShown));
    ASSERT_EQ(image.format(), QImage::Format_ARGB32);
    // The box's right and bottom are exclusive, so box {10, 5, 30, 20} covers x 10 to 29 and y 5
    // to 19.
    const QRect rectangle(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1));
    int mismatches = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Pixels within one pixel of an edge, inside or out, are skipped.
            if (rectangle.adjusted(-1, -1, 1, 1).contains(x, y) &&
                !rectangle.adjusted(1, 1, -1, -1).contains(x, y))
                continue;
            // Inside the rectangle the colour is opaque; elsewhere it is the ground.
            const QRgb expected = rectangle.contains(x, y) ? QRgb(0xFF000000 | box.rgb) : ground;
            mismatches += image.pixel(x, y) != expected ? 1 : 0;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(PictureLoader, DrawsMetafilesAtTheirNaturalSizeClippedToTheBox) {
    struct Case {
        const char* name;
        QSize natural;
        test::FilledRectangle box;
    };
    const Case cases[] = {
        {"small.wmf", {40, 30}, {10, 5, 30, 20, 0xFF0000}},
        {"small.EMF", {40, 30}, {10, 5, 30, 20, 0x0000FF}},
        // Larger than the box: only its top-left corner shows, not a shrunken whole.
        {"large.WMF", {300, 200}, {60, 50, 250, 180, 0x00FF00}},
        {"large.emf", {300, 200}, {60, 50, 250, 180, 0x808000}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only .wmf or .WMF picks the Windows builder; the names mix upper and lower case to show
        // the loader ignores case.
        const bool windows = std::string(c.name).find(".wmf") != std::string::npos ||
                             std::string(c.name).find(".WMF") != std::string::npos;
        folder.write(c.name, windows
                                 ? test::wmfPicture(c.natural.width(), c.natural.height(), c.box)
                                 : test::emfPicture(c.natural.width(), c.natural.height(), c.box));
        // libwmf paints the ground white; an enhanced metafile leaves it clear.
        expectRectangleDrawn(loadPictureFile(folder / c.name, kShown), c.natural, c.box,
                             windows ? qRgb(255, 255, 255) : QRgb(0));
    }
}

TEST(PictureLoader, RefusesMetafilesThatWouldMakeTheRendererOverreach) {
    const std::string wmf = test::wmfPicture(40, 30, {1, 1, 9, 9, 0});
    const std::string emf = test::emfPicture(40, 30, {1, 1, 9, 9, 0});
    std::string wmfRecordPastEnd = wmf;
    wmfRecordPastEnd[wmfRecordPastEnd.size() - 6] = '\x7F'; // the end record claims 127 words
    std::string emfRecordPastEnd = emf;
    emfRecordPastEnd[88 + 4 + 1] = '\x10'; // the first record claims 4 KiB
    std::string emfNoSignature = emf;
    emfNoSignature[40] = 'X';
    // The last 20 bytes of the enhanced picture and the last 6 of the Windows one are the end
    // records, so cutting them leaves no end.
    const std::string emfNoEnd = emf.substr(0, emf.size() - 20);
    const std::string wmfNoEnd = wmf.substr(0, wmf.size() - 6);
    const std::string hugeWmf = test::wmfPicture(30000, 30000, {1, 1, 9, 9, 0});
    const std::string hugeEmf = test::emfPicture(30000, 30000, {1, 1, 9, 9, 0});
    std::string padded = emf;
    // One byte past the largest file Metafile accepts.
    padded.resize(Metafile::kMaxFileBytes + 1, '\0');
    // What the fuzzer found: a pen 25968 units wide in a picture 50 wide, which libwmf would
    // have drawn through a bitmap of 2.7 GB.
    const std::string widePen =
        QByteArray::fromBase64(
            "183GmgAAAAAAADIAKABgAAAAAABrVwEACQAAAzQAAAACAAgAAAAAAAUAAAALAgAAAAAFAAAADAIoADIABwAA"
            "APwCAAAAwAAAAAAEAAAALQEAAAgAAAD6AnR5cGU0MgAAAAAEAAAALQEBAAcAAAAbBB4AJAAGAAwAAwAAAAAA")
            .toStdString();
    // The same pen after a record of seven words that has the end record's number, which libwmf
    // plays on past.
    const std::string widePenAfterFalseEnd =
        QByteArray::fromBase64(
            "183GmgAAAAAAADIAfgBgAAAAAABrVwEACQAAAzMAAAACAAgAAAAAAAUAAAALAgAAAAAFAAAADAIoADIABwAA"
            "AAAAAvwAwAAAAAAEAAAALQEAAAgAAAD6AnR5cGU0MgAAAAAEAAAALQEBAAcAAAAbBB4AJAAGAAwAAwAAAAAA")
            .toStdString();
    // A frame of one pixel and a rectangle across all the units there are: libwmf would fill
    // four billion pixels to show one.
    const std::string tinyFrameHugeFill = test::wmfPicture(1, 1, {-32768, -32768, 32767, 32767, 0});
    // 150,000 records, each an element Qt would hold in memory.
    std::string manyRecords = emf.substr(0, emf.size() - 20);
    // 150,000 records of 16 bytes are added before the end record.
    for (int i = 0; i < 150000; ++i)
        manyRecords += std::string("\x1B\0\0\0\x10\0\0\0\x01\0\0\0\x01\0\0\0", 16); // MoveToEx
    manyRecords += emf.substr(emf.size() - 20);
    const auto put32 = [](std::string& out, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = char(value >> (8 * i));
    };
    // The header's size field at offset 48 and record count at offset 52 are updated, the count
    // being 150,000 plus the 6 of the base picture.
    put32(manyRecords, 48, std::uint32_t(manyRecords.size()));
    put32(manyRecords, 52, 150000 + 6);
    // The last cases also give a valid file of the other kind, which must be refused too.
    const std::pair<MetafileKind, const std::string*> cases[] = {
        {MetafileKind::Windows, &tinyFrameHugeFill},
        {MetafileKind::Enhanced, &manyRecords},
        {MetafileKind::Windows, &wmfRecordPastEnd},
        {MetafileKind::Enhanced, &emfRecordPastEnd},
        {MetafileKind::Enhanced, &emfNoSignature},
        {MetafileKind::Enhanced, &emfNoEnd},
        {MetafileKind::Windows, &wmfNoEnd},
        {MetafileKind::Windows, &hugeWmf},
        {MetafileKind::Enhanced, &hugeEmf},
        {MetafileKind::Enhanced, &padded},
        {MetafileKind::Windows, &emf},
        {MetafileKind::Enhanced, &wmf},
        {MetafileKind::Windows, &widePen},
        {MetafileKind::Windows, &widePenAfterFalseEnd},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const std::string& bytes = *cases[i].second;
        try {
            // Constructing a Metafile is enough to throw; reaching the next line means it accepted
            // the bytes.
            Metafile(cases[i].first,
                     {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
            ADD_FAILURE() << "drawn";
        } catch (const QuizError& error) {
            EXPECT_STREQ(error.what(), "Metafile is not valid");
        }
    }
}

TEST(PictureLoader, ReadsOfAHugeBitmapOnlyTheCornerOnShow) {
    // 255 MB of 32-bit pixels, 8192 x 8160, bottom-up: the rows on show are the file's last.
    // The file is sparse, so it costs no disk; only the rows on show are written.
    TempFolder folder;
    const std::string path = folder / "1.huge.bmp";
    // Each row is 32768 bytes, so the file is 54 + 32768 * 8160 = 267,386,934 bytes.
    const std::int64_t width = 8192, height = 8160, rowBytes = width * 4;
    const std::int64_t size = 54 + rowBytes * height;
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate sets the size without writing data, so the file stays sparse.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    const std::vector<std::uint8_t> header = test::bitmapHeader(width, height, 32, 0, 54);
    ASSERT_EQ(::pwrite(fd, header.data(), header.size(), 0), 54);
    for (int y = 0; y < 89; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < 97; ++x)
            row.insert(row.end(), {std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y), 0});
        // Bottom-up storage puts the picture's row y at file row height - 1 - y.
        const off_t at = 54 + (height - 1 - y) * rowBytes;
        ASSERT_EQ(::pwrite(fd, row.data(), row.size(), at), ssize_t(row.size()));
    }
    ::close(fd);

    // bytesReadSoFar is a running count, so the difference is what this one load read.
    const long long before = test::bytesReadSoFar();
    const QImage image = loadPictureFile(path, kShown);
    const long long read = test::bytesReadSoFar() - before;
    ASSERT_EQ(image.size(), kShown);
    for (int y = 0; y < 89; ++y)
        for (int x = 0; x < 97; ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(x ^ y, y, x)) << x << "," << y;
    // The 89 rows on show are 89 * 388 = 34,532 bytes, well under 64 KiB; reading the whole file
    // would be over 250 MB.
    EXPECT_LT(read, 64 * 1024) << "of a file of " << size << " bytes";
}

} // namespace
} // namespace quorvals
