// Decks made by each command, read back by the quiz's own folder listing and loader: every
// picture decodes at the picture box's size, and the answer the quiz computes from each name
// is the answer that was asked for.

#include "ChineseCharacters.h"
#include "DeckSupport.h"
#include "Metafiles.h"
#include "TempFolder.h"

#include <filesystem>
#include <QImage>
#include <QPainter>

namespace quorvals {
namespace {

using test::TempFolder;

QString data(const char* name) {
    return QString::fromStdString(test::kDeckData + "/" + name);
}

// The answers of a deck in the order of their numbers.
std::vector<std::string> answersInOrder(const test::ReadDeck& deck) {
    std::map<long long, std::string> byNumber;
    for (const auto& [name, answer] : deck.answerByName) {
        EXPECT_TRUE(byNumber.emplace(std::stoll(name), answer).second) << "number twice: " << name;
        EXPECT_EQ(name, std::to_string(std::stoll(name)) + "." + answer + ".bmp");
    }
    std::vector<std::string> answers;
    for (const auto& [number, answer] : byNumber)
        answers.push_back(answer);
    return answers;
}

void expectPictureBoxSize(const test::ReadDeck& deck) {
    for (const auto& [name, image] : deck.imageByName)
        EXPECT_EQ(image.size(), QSize(97, 89)) << name;
}

TEST(RoundTrip, WordsFromAnkiExportsAndKvtml) {
    TempFolder folder;
    const QString deck = QString::fromStdString(folder.path());
    for (const char* list : {"farm-anki.txt", "cities-anki.csv", "travel.kvtml"})
        test::runDeck({"words", "--quiet", data(list), deck});
    // The last entry of the vocabulary file has no English and is refused.
    EXPECT_EQ(test::runDeck({"words", "--quiet", "--columns", "2,3", data("travel.kvtml"), deck})
                  .exitCode,
              1);
    const test::ReadDeck read = test::readDeckAsTheQuiz(folder.path());
    EXPECT_EQ(
        answersInOrder(read),
        (std::vector<std::string>{"cow", "sheep", "pig", "chicken", "horse", "paris", "new york",
                                  "rome", "switzerland", "oslo", "car", "boat", "che1", "chuan2"}));
    expectPictureBoxSize(read);
}

TEST(RoundTrip, PicturesInEveryFormatScaledToFit) {
    test::ensureGuiApplication();
    TempFolder folder;
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    ASSERT_TRUE(photo.save(QString::fromStdString(folder / "sea.jpg"), "JPG"));
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter(&icon).fillRect(4, 4, 8, 8, Qt::green);
    ASSERT_TRUE(icon.save(QString::fromStdString(folder / "leaf.png")));
    ASSERT_TRUE(photo.save(QString::fromStdString(folder / "Sky Blue.bmp")));
    // One red pixel, written out by hand.
    folder.write("dot.gif",
                 std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
                             ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                             36));
    folder.write("answers.txt", "# file name, then its answer\nflag.svg\tchina\n");

    const std::string deck = folder / "deck";
    const test::Run run = test::runDeck(
        {"pictures", "--answers", QString::fromStdString(folder / "answers.txt"),
         QString::fromStdString(folder / "sea.jpg"), QString::fromStdString(folder / "leaf.png"),
         QString::fromStdString(folder / "Sky Blue.bmp"),
         QString::fromStdString(folder / "dot.gif"), data("flag.svg"),
         QString::fromStdString(deck)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const test::ReadDeck read = test::readDeckAsTheQuiz(deck);
    EXPECT_EQ(answersInOrder(read),
              (std::vector<std::string>{"sea", "leaf", "Sky Blue", "dot", "china"}));
    expectPictureBoxSize(read);
    const auto colour = [&](const char* name, int x, int y) {
        return QColor(read.imageByName.at(name).pixel(x, y));
    };
    EXPECT_LT(colour("1.sea.bmp", 48, 44).red(), 20) << "the photo fills the width";
    EXPECT_EQ(colour("1.sea.bmp", 48, 5), QColor(Qt::white)) << "above a 4:3 photo";
    EXPECT_GT(colour("2.leaf.bmp", 48, 44).green(), 200) << "a small icon is scaled up";
    EXPECT_EQ(colour("2.leaf.bmp", 48, 10), QColor(Qt::white)) << "its transparency is white";
    EXPECT_GT(colour("4.dot.bmp", 48, 44).red(), 200);
    EXPECT_GT(colour("5.china.bmp", 48, 44).green(), 200) << "the SVG's yellow circle";
    EXPECT_GT(colour("5.china.bmp", 5, 30).red(), 150) << "its red field, 97 wide";
    EXPECT_EQ(colour("5.china.bmp", 48, 5), QColor(Qt::white)) << "above a 2:1 flag";
}

// Qt's own reader takes a bitmap cut short and leaves its missing rows undefined: they showed
// whatever the picture drawn before it left in memory. A folder once came out as an empty answer.
TEST(RoundTrip, PicturesRefuseABitmapTheQuizCouldNotShowAndAFolder) {
    test::ensureGuiApplication();
    TempFolder folder;
    QImage photo(97, 89, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    ASSERT_TRUE(photo.save(QString::fromStdString(folder / "sea.bmp")));
    const std::string whole = folder.read("sea.bmp");
    folder.write("cut.bmp", whole.substr(0, whole.size() / 2));
    // A bitmap is known by its content, not by its name.
    folder.write("sky", whole);
    std::filesystem::create_directory(folder / "album");

    const std::string deck = folder / "deck";
    const test::Run run = test::runDeck(
        {"pictures", QString::fromStdString(folder / "sea.bmp"),
         QString::fromStdString(folder / "cut.bmp"), QString::fromStdString(folder / "album/"),
         QString::fromStdString(folder / "sky"), QString::fromStdString(deck)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("refused \"cut\": cannot read the image: Bitmap image is not valid"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("album/: refused \"album\": a folder, not an image (to take its "
                           "images, give " +
                           folder / "album/*)"),
              std::string::npos)
        << run.err;
    const test::ReadDeck read = test::readDeckAsTheQuiz(deck);
    EXPECT_EQ(answersInOrder(read), (std::vector<std::string>{"sea", "sky"}));
    EXPECT_EQ(QColor(read.imageByName.at("2.sky.bmp").pixel(48, 44)), QColor(Qt::blue));
}

// Metafiles go through the quiz's own renderer, scaled to fit the box as vector pictures are; a
// damaged one is refused in the quiz's words.
TEST(RoundTrip, PicturesDrawsMetafilesToFitTheBox) {
    test::ensureGuiApplication();
    TempFolder folder;
    // 40 x 30, filled but for a pixel's margin.
    folder.write("owl.WMF", test::wmfPicture(40, 30, {1, 1, 39, 29, 0xFF0000}));
    folder.write("fox.emf", test::emfPicture(40, 30, {1, 1, 39, 29, 0x0000FF}));
    folder.write("bad.emf", test::emfPicture(40, 30, {1, 1, 39, 29, 0}).substr(0, 100));

    const std::string deck = folder / "deck";
    const test::Run run =
        test::runDeck({"pictures", QString::fromStdString(folder / "owl.WMF"),
                       QString::fromStdString(folder / "fox.emf"),
                       QString::fromStdString(folder / "bad.emf"), QString::fromStdString(deck)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("refused \"bad\": cannot read the image: Metafile is not valid"),
              std::string::npos)
        << run.err;
    const test::ReadDeck read = test::readDeckAsTheQuiz(deck);
    EXPECT_EQ(answersInOrder(read), (std::vector<std::string>{"owl", "fox"}));
    expectPictureBoxSize(read);
    // 4:3 fills the width: 97 x 73, centred.
    EXPECT_EQ(QColor(read.imageByName.at("1.owl.bmp").pixel(48, 44)), QColor(Qt::red));
    EXPECT_EQ(QColor(read.imageByName.at("1.owl.bmp").pixel(90, 44)), QColor(Qt::red));
    EXPECT_EQ(QColor(read.imageByName.at("2.fox.bmp").pixel(48, 44)), QColor(Qt::blue));
    EXPECT_EQ(QColor(read.imageByName.at("2.fox.bmp").pixel(90, 44)), QColor(Qt::blue));
    EXPECT_EQ(QColor(read.imageByName.at("2.fox.bmp").pixel(48, 3)), QColor(Qt::white));
}

TEST(RoundTrip, ChineseCharactersByRankWithEitherAnswer) {
    const std::vector<ChineseCharacter> ranked = rankedChineseCharacters();
    ASSERT_GE(ranked.size(), 40u);
    TempFolder folder;
    const QString deck = QString::fromStdString(folder.path());
    const test::Run meanings = test::runDeck({"chinese", "--count", "30", "--quiet", deck});
    const test::Run readings = test::runDeck(
        {"chinese", "--first", "31", "--count", "10", "--answer", "pinyin", "--quiet", deck});

    // A rank whose answer the quiz could not ask is refused by name; the rest are made in order.
    std::vector<std::string> expected;
    for (std::size_t rank = 1; rank <= 40; ++rank) {
        const ChineseCharacter& c = ranked[rank - 1];
        const std::string answer = (rank <= 30 ? c.meaning : c.pinyin).toStdString();
        const std::string place =
            "rank " + std::to_string(rank) + " (" + c.character.toStdString() + "): refused";
        if ((rank <= 30 ? meanings : readings).err.find(place) == std::string::npos)
            expected.push_back(answer);
    }
    const test::ReadDeck read = test::readDeckAsTheQuiz(folder.path());
    EXPECT_EQ(answersInOrder(read), expected);
    EXPECT_GE(expected.size(), 35u) << meanings.err << readings.err;
    expectPictureBoxSize(read);
}

TEST(RoundTrip, AMissingDatabaseMakesNothing) {
    TempFolder folder;
    const test::Run run =
        test::runDeck({"chinese", "--unihan", QString::fromStdString(folder / "nowhere"),
                       QString::fromStdString(folder / "deck")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.rfind("quorvals-deck: ", 0), 0u) << run.err;
    EXPECT_FALSE(folder.exists("deck"));
}

} // namespace
} // namespace quorvals
