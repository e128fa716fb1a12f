#include "commands/PicturesCommand.h"
#include "DeckSupport.h"
#include "reports/DeckCheck.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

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
