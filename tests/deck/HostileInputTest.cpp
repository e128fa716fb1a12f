// quorvals-deck under inputs that are not what they seem: names in another encoding, photos far
// larger than the box, files that claim more than they hold, and files that never end.

#include "DeckSupport.h"
#include "TempFolder.h"

#include <filesystem>
#include <QImage>
#include <QtEndian>
#include <sys/stat.h>
#include <zlib.h>

namespace quorvals {
namespace {

using test::TempFolder;

std::string pngChunk(const std::string& type, const std::string& data) {
    const quint32 length = qToBigEndian(quint32(data.size()));
    const std::string body = type + data;
    const quint32 crc = qToBigEndian(
        quint32(::crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    return std::string(reinterpret_cast<const char*>(&length), 4) + body +
           std::string(reinterpret_cast<const char*>(&crc), 4);
}

// A PNG of a hundred bytes claiming the given size.
std::string pngClaiming(quint32 width, quint32 height) {
    std::string header;
    for (const quint32 value : {width, height}) {
        const quint32 big = qToBigEndian(value);
        header.append(reinterpret_cast<const char*>(&big), 4);
    }
    header.append("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
           pngChunk("IEND", "");
}

TEST(HostileInput, PicturesOfAnyNameAndSizeAndNothingThatBlocks) {
    test::ensureGuiApplication();
    TempFolder folder;
    // A camera's photo, 48 megapixels.
    QImage photo(8000, 6000, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    ASSERT_TRUE(photo.save(QString::fromStdString(folder / "photo.jpg"), "JPG", 50));
    photo = QImage();
    // A name in Latin-1, as old disks and zip archives carry them.
    QImage small(20, 20, QImage::Format_RGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(small.save(QString::fromStdString(folder / "x.png")));
    ASSERT_EQ(std::rename((folder / "x.png").c_str(), (folder / "caf\xe9.png").c_str()), 0);
    folder.write("bomb.png", pngClaiming(50000, 50000));
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);

    // Through the shell: a QString cannot carry a name that is not UTF-8 to the program.
    const test::Run run =
        test::runDeck({"-c",
                       "exec \"$0\" pictures \"$1\"/photo.jpg \"$1\"/caf*.png \"$1\"/bomb.png "
                       "\"$1\"/pipe.png \"$1\"/deck",
                       QStringLiteral(QUORVALS_DECK), QString::fromStdString(folder.path())},
                      {}, QStringLiteral("/bin/sh"));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("refused \"bomb\": cannot read the image: it claims 50000 x 50000 "
                           "pixels, more than the 200 million any camera takes"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("refused \"pipe\": cannot read the image: \"" + folder / "pipe.png" +
                           "\" is not a regular file"),
              std::string::npos)
        << run.err;
    const test::ReadDeck read = test::readDeckAsTheQuiz(folder / "deck");
    ASSERT_EQ(read.answerByName.size(), 2u);
    EXPECT_EQ(read.answerByName.count("1.photo.bmp"), 1u);
    const QColor middle(read.imageByName.at("1.photo.bmp").pixel(48, 44));
    EXPECT_NEAR(middle.green(), 128, 8) << "the photo, scaled into the box";
    EXPECT_LT(middle.red(), 20);
    EXPECT_EQ(read.answerByName.count("2.caf\u00e9.bmp"), 1u) << "found, and asks for café";
}

TEST(HostileInput, ListsThatAreNoFilesOrTooLarge) {
    for (const char* device : {"/dev/zero", "/dev/null"}) {
        const test::Run run = test::runDeck({"words", device, "/nonexistent/deck"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err,
                  std::string("quorvals-deck: \"") + device + "\" is not a regular file\n");
    }
    const test::Run big =
        test::runDeck({"words", "-", "/nonexistent/deck"}, QByteArray((256 << 20) + 1, 'a'));
    EXPECT_EQ(big.exitCode, 2);
    EXPECT_EQ(big.err, "quorvals-deck: standard input is larger than 256 MiB, the most a list "
                       "may be\n");
    // A file of that size (sparse: no disk) is refused by its size, before a byte is read: the
    // tool, which starts in under 200 MiB of address space, runs under a cap of 320 MiB.
    test::TempFolder folder;
    folder.write("big.txt", "");
    std::filesystem::resize_file(folder / "big.txt", (std::uintmax_t(256) << 20) + 1);
    const QStringList arguments = {"words", QString::fromStdString(folder / "big.txt"),
                                   QString::fromStdString(folder / "deck")};
    bool capped = true; // not under AddressSanitizer, whose shadow memory reserves terabytes
#if defined(__SANITIZE_ADDRESS__)
    capped = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    capped = false;
#endif
#endif
    const test::Run file = capped ? test::runDeck(QStringList{"--as=" + QString::number(320 << 20),
                                                              "--", QStringLiteral(QUORVALS_DECK)} +
                                                      arguments,
                                                  {}, QStringLiteral("prlimit"))
                                  : test::runDeck(arguments);
    EXPECT_EQ(file.exitCode, 2);
    EXPECT_EQ(file.err, "quorvals-deck: " + folder / "big.txt" +
                            " is larger than 256 MiB, the most a list may be\n");
    EXPECT_FALSE(folder.exists("deck"));
}

} // namespace
} // namespace quorvals
