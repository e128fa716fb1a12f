#include "commands/PicturesCommand.h"
#include "DeckSupport.h"
#include "drawing/ImageDrawing.h"
#include "PictureRules.h"
#include "reports/DeckCheck.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <utility>

namespace quorvals {
namespace {

using test::TempFolder;

// --answers matches an image by the path as given first, then by its file name; what it names
// and no image asks for is left over for a warning.
TEST(PictureAnswers, MatchByPathThenFileNameAndTellWhatWasNotUsed) {
    test::ensureGuiApplication();
    TempFolder folder;
    folder.write("answers.txt", "photos/cat.jpg\tkitten\n"
                                "cat.jpg\tcat\n"
                                "dog.png\tpuppy\n"
                                "owl.gif\towl\n"
                                "broken\n");
    DeckWriter writer(folder / "deck", {.dryRun = true, .quiet = true});
    PictureAnswers answers(folder / "answers.txt", writer);
    const struct {
        const char* image;
        const char* answer;
    } cases[] = {
        {"photos/cat.jpg", "kitten"}, // the path as given wins
        {"elsewhere/cat.jpg", "cat"}, // else the file name
        {"dog.png", "puppy"},
        {"pics/Sky Blue.jpeg", "Sky Blue"}, // else the name without its ending
        {"archive.tar.gz", "archive.tar"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(answers.answerFor(QString::fromUtf8(c.image)).toStdString(), c.answer) << c.image;
    EXPECT_EQ(answers.unused(), (std::set<QString>{QStringLiteral("owl.gif")}));
    EXPECT_EQ(writer.finish(), 1) << "the line without an answer is refused";
}

// A photo is decoded at a fraction of its size whatever it is called, judged by its content, and
// so is any picture whose reader can scale; what it is called never makes it unreadable.
TEST(DrawImageFile, DecodesByContentAtReducedSizeWhateverTheName) {
    test::ensureGuiApplication();
    TempFolder folder;
    QImage photo(2400, 1800, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QByteArray jpeg, png;
    for (auto [bytes, format] : {std::pair{&jpeg, "JPG"}, std::pair{&png, "PNG"}}) {
        QBuffer buffer(bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(photo.save(&buffer, format));
    }
    const struct {
        const char* name;
        const QByteArray& bytes;
        int widest; // decoded, of the photo's 2400
    } cases[] = {
        {"photo.jpg", jpeg, 300},
        {"photo.JPG", jpeg, 300},
        {"photo.jpe", jpeg, 300},
        {"photo.jfif", jpeg, 300},
        {"photo", jpeg, 300},
        {"png-named.jpg", png, kPictureWidth},
        {"photo.png", png, kPictureWidth},
    };
    for (const auto& c : cases) {
        folder.write(c.name, c.bytes.toStdString());
        QSize decoded;
        const Drawing drawing = drawImageFile(folder / c.name, &decoded);
        ASSERT_TRUE(std::holds_alternative<QImage>(drawing)) << c.name;
        EXPECT_EQ(std::get<QImage>(drawing).size(), QSize(kPictureWidth, kPictureHeight)) << c.name;
        EXPECT_TRUE(decoded.isValid() && decoded.width() <= c.widest)
            << c.name << " decoded at " << decoded.width() << " x " << decoded.height();
    }
}

TEST(CheckReport, ListsTheProblemsThenASummary) {
    DeckCheck check;
    check.pictures = 1;
    check.showable = 1;
    check.problems = {"the quiz needs at least 4 pictures it can show; this deck has 1"};
    EXPECT_EQ(checkReport(check), "the quiz needs at least 4 pictures it can show; this deck has "
                                  "1\n1 picture, 1 the quiz can show: 1 problem\n");
    check.notes = {"the answer \"a\" is shared by 1.a.bmp, 2.a.bmp"};
    EXPECT_EQ(checkReport(check),
              "the quiz needs at least 4 pictures it can show; this deck has 1\n"
              "note: the answer \"a\" is shared by 1.a.bmp, 2.a.bmp\n"
              "1 picture, 1 the quiz can show: 1 problem (1 note)\n");
    check = DeckCheck{};
    check.pictures = check.showable = 4;
    EXPECT_EQ(checkReport(check), "4 pictures, 4 the quiz can show: the deck is sound\n");
}

} // namespace
} // namespace quorvals
