/*
 * Tests the deck check and deck status reports over folders of quiz pictures built in a
 * TempFolder. checkDeck and deckStatus are called directly, and their counts and message lists are
 * compared with exact expected text. test::runDeck then drives the same reports through the
 * command line, so printed output and exit codes are checked too. The status tests also check that
 * reporting leaves scores.txt and the folder unchanged. They check that --sheet draws a picture
 * sheet, whose boxes are located with statusSheetPicture and whose frame colours come from
 * statusSheetFrame.
 */
#include "reports/DeckCheck.h"

#include "BmpEncoder.h"
#include "DeckSupport.h"
#include "Metafiles.h"
#include "reports/DeckStatus.h"
#include "TempFolder.h"

#include <filesystem>
#include <sys/stat.h>

namespace quorvals {
namespace {

using test::TempFolder;

// Encodes a width by height BMP filled with one ARGB colour, opaque mid-grey by default. Several
// files in these tests therefore hold identical images, which the check reports as the same
// picture.
std::string bitmap(int width, int height, std::uint32_t colour = 0xFF808080) {
    return encodeBmp(width, height,
                     std::vector<std::uint32_t>(std::size_t(width * height), colour));
}

// Each file probes one rule of how the answer is taken from the name between the leading number
// and the ending.
TEST(DeckCheck, ReportsWhatTheQuizWouldMakeOfEachPicture) {
    TempFolder folder;
    folder.write("1.water.bmp", bitmap(97, 89));
    folder.write("2.fire.bmp", bitmap(10, 10));
    folder.write("3.Fire.bmp", bitmap(10, 10));
    folder.write("4.fire.bmp", bitmap(10, 10));
    folder.write("tree.bmp", bitmap(10, 10));
    folder.write("5..bmp", bitmap(10, 10));
    folder.write("6.wide.bmp", bitmap(98, 20));
    folder.write("7.broken.bmp", "BM and nothing more");
    folder.write("8.a=b.bmp", bitmap(10, 10));
    folder.write("9.fire.BMP", bitmap(10, 10));
    folder.write("9.FIRE.bmp", bitmap(10, 10));
    // A directory with a picture's name still counts among the pictures, and it is reported as not
    // a regular file.
    std::filesystem::create_directory(folder / "10.folder.bmp");
    // One answer to the quiz, composed and decomposed.
    folder.write("11.caf\u00e9.bmp", bitmap(10, 10));
    folder.write("12.cafe\u0301.bmp", bitmap(10, 10));
    // Not a picture name, so it is left out of the count. The 15 pictures are the 14 .bmp and .BMP
    // files plus the directory.
    folder.write("notes.txt", "not a picture");
    // White art on a transparent background, once drawn on white.
    folder.write("13.snow.bmp", bitmap(10, 10, 0xFFFFFFFF));

    const DeckCheck check = checkDeck(folder.path());
    EXPECT_EQ(check.pictures, 15);
    EXPECT_EQ(check.showable, 11) << "9.fire.BMP and 9.FIRE.bmp are one picture to the quiz";
    // This list is compared in this exact order, so reordering the check's output breaks the test.
    // The letter-case clash comes after every per-file problem.
    const std::vector<std::string> expected = {
        "tree.bmp: asks for \"bmp\", the ending: put a number in front (1.tree.bmp)",
        "5..bmp: asks for an empty answer",
        "6.wide.bmp: 98 x 20 is larger than the picture box (97 x 89); the quiz shows only its "
        "top-left corner",
        "7.broken.bmp: the quiz cannot show it: Bitmap image is not valid",
        "8.a=b.bmp: the name holds \"=\" or a line break, so scores.txt cannot keep its score",
        "10.folder.bmp: the quiz cannot show it: not a regular file",
        "13.snow.bmp: the quiz shows it blank: every pixel it shows is white",
        "the quiz takes 9.FIRE.bmp, 9.fire.BMP for one picture: their names differ only in "
        "letter case",
    };
    EXPECT_EQ(check.problems, expected);
    // Shared answers the quiz handles by its own rules: notes, not problems.
    EXPECT_EQ(check.notes,
              (std::vector<std::string>{
                  "the answer \"caf\u00e9\" is shared by 11.caf\u00e9.bmp, 12.cafe\u0301.bmp",
                  "the answer \"fire\" is shared by 2.fire.bmp, 4.fire.bmp, 9.fire.BMP",
                  "2.fire.bmp, 3.Fire.bmp, 4.fire.bmp, 9.FIRE.bmp, 9.fire.BMP, 11.caf\u00e9.bmp, "
                  "12.cafe\u0301.bmp are the same picture asking for different answers: the "
                  "learner cannot tell which is wanted"}));
}

TEST(DeckCheck, JudgesTheFilesScoresTxtNamesWhateverTheirEnding) {
    TempFolder folder;
    folder.write("1.cat.ico", "not an icon");
    folder.write("2.owl.wmf", test::wmfPicture(40, 30, {1, 1, 9, 9, 0}));
    folder.write("3.fox.emf", test::emfPicture(40, 30, {1, 1, 9, 9, 0}));
    folder.write("4.x.png", "whatever");
    // At 120 wide this one exceeds the 97 x 89 picture box, so it is shown but reported as cut to
    // its top-left corner.
    folder.write("5.hen.emf", test::emfPicture(120, 30, {1, 1, 9, 9, 0}));
    folder.write("6.unnamed.emf", test::emfPicture(40, 30, {1, 1, 9, 9, 0}));
    folder.write("scores.txt", "1.cat.ico=0\r\n2.OWL.wmf=0\r\n3.fox.emf=1\r\n4.x.png=0\r\n"
                               "5.hen.emf=0\r\n7.gone.ico=0\r\n");

    const DeckCheck check = checkDeck(folder.path());
    // Only files that scores.txt names and that exist are counted. 2.OWL.wmf finds 2.owl.wmf
    // ignoring case, 7.gone.ico is absent, and 6.unnamed.emf has no line, which gives 5. Of these,
    // 1.cat.ico and 4.x.png cannot be shown, leaving 3, which also raises the minimum-of-4
    // problem.
    EXPECT_EQ(check.pictures, 5);
    EXPECT_EQ(check.showable, 3);
    const std::vector<std::string> expected = {
        "1.cat.ico: the quiz cannot show it: Icon image is not valid",
        "4.x.png: the quiz cannot show it: Unknown picture file extension (.png)",
        "5.hen.emf: it is larger than the picture box (97 x 89); the quiz shows only its top-left "
        "corner",
        "the quiz needs at least 4 pictures it can show; this deck has 3",
    };
    EXPECT_EQ(check.problems, expected);
}

// Names made by hand, or by other programs, that no one could type.
TEST(DeckCheck, ReportsAnswersNoOneCanType) {
    TempFolder folder;
    // Each name carries one kind of unseen character, and the expected message gives its code
    // point. 6.fine.bmp is the control and must add no problem.
    for (const char* name : {"1. cat.bmp", "2.dog .bmp", "3.\x04\x03.bmp", "4.zero\u200Bwidth.bmp",
                             "5.no\u00A0break.bmp", "6.fine.bmp"})
        folder.write(name, bitmap(10, 10));
    EXPECT_EQ(
        checkDeck(folder.path()).problems,
        (std::vector<std::string>{
            "1. cat.bmp: the answer \" cat\" starts with a blank, which no one sees",
            "2.dog .bmp: the answer \"dog \" ends with a blank, which no one sees",
            "3.\x04\x03.bmp: the answer holds the control character U+0004, which no one can "
            "type",
            "4.zero\u200Bwidth.bmp: the answer holds the invisible character U+200B, which no "
            "one can see or type",
            "5.no\u00A0break.bmp: the answer holds the space U+00A0, which a typed plain space "
            "does not match",
        }));
}

TEST(DeckCheck, ASoundDeckAndOneTooSmall) {
    TempFolder folder;
    // The += runs before each use, so the colours are 0xFF102040, 0xFF102050 and 0xFF102060, and
    // no two of the three pictures are identical.
    std::uint32_t colour = 0xFF102030;
    for (const char* name : {"1.a.bmp", "2.b.bmp", "3.c.bmp"})
        folder.write(name, bitmap(97, 89, colour += 0x10));
    EXPECT_EQ(checkDeck(folder.path()).problems,
              std::vector<std::string>{
                  "the quiz needs at least 4 pictures it can show; this deck has 3"});
    // A 1 x 1 picture still counts as showable and brings the deck to the minimum of 4, so the
    // command reports the deck sound and exits 0.
    folder.write("4.d.bmp", bitmap(1, 1));
    const test::Run run = test::runDeck({"check", QString::fromStdString(folder.path())});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "4 pictures, 4 the quiz can show: the deck is sound\n");
    // Homophones, as a reading deck has them, leave the deck sound; so does one picture asking
    // for two answers, but the learner is told.
    folder.write("5.a.bmp", bitmap(2, 1));
    // 5.a.bmp is 2 x 1, so it matches no other picture and only shares its answer with 1.a.bmp.
    // 6.e.bmp is a grey 1 x 1 like 4.d.bmp, which gives the same-picture note. Notes are prefixed
    // with "note:" and counted in the closing line, and they leave the exit code at 0.
    folder.write("6.e.bmp", bitmap(1, 1));
    const test::Run shared = test::runDeck({"check", QString::fromStdString(folder.path())});
    EXPECT_EQ(shared.exitCode, 0);
    EXPECT_EQ(shared.out, "note: the answer \"a\" is shared by 1.a.bmp, 5.a.bmp\n"
                          "note: 4.d.bmp, 6.e.bmp are the same picture asking for different "
                          "answers: the learner cannot tell which is wanted\n"
                          "6 pictures, 6 the quiz can show: the deck is sound (2 notes)\n");
    // A folder that does not exist makes the check command exit with 2.
    EXPECT_EQ(test::runDeck({"check", QString::fromStdString(folder / "missing")}).exitCode, 2);
}

// What a cut-short save or deck run left is named, and a missing folder is said to be missing.
TEST(DeckCheck, TemporariesLeftAndAMissingFolder) {
    TempFolder folder;
    for (const char* name : {"1.a.bmp", "2.b.bmp", "3.c.bmp", "4.d.bmp"})
        folder.write(name, bitmap(97, 89));
    // A leftover temporary is a leading dot, a picture name, then .quorvals- and a suffix. It is
    // reported as a problem, and the four real pictures still meet the minimum.
    folder.write(".5.e.bmp.quorvals-Ab12Cd", "half");
    EXPECT_EQ(checkDeck(folder.path()).problems,
              std::vector<std::string>{".5.e.bmp.quorvals-Ab12Cd: a temporary file left by a "
                                       "save or a deck run that was cut short; the next quiz or "
                                       "quorvals-deck run removes it"});
    // The status command handles a missing folder the same way: exit code 2 and a message on
    // standard error that names the folder in quotes.
    const test::Run status = test::runDeck({"status", QString::fromStdString(folder / "gone")});
    EXPECT_EQ(status.exitCode, 2);
    EXPECT_EQ(status.err, "quorvals-deck: There is no folder \"" + folder / "gone" + "\"\n");
}

TEST(DeckStatus, CountsEachPictureOnceByItsScoreLine) {
    TempFolder folder;
    // touch makes eight empty files. Status counts them from their names and score lines, not from
    // their contents.
    folder.touch(
        {"1.a.bmp", "2.b.bmp", "3.c.bmp", "4.d.bmp", "5.e.bmp", "6.f.bmp", "7.g.bmp", "8.h.bmp"});
    // Names match ignoring case; the first line of a name counts; gone pictures do not.
    folder.write("scores.txt", "1.A.BMP=3\r\n2.b.bmp= +7\r\n3.c.bmp=1\r\n3.c.bmp=5\r\n"
                               "4.d.bmp=2\r\n5.e.bmp=0\r\n6.f.bmp=lots\r\n9.gone.bmp=4\r\n");
    // Tracing the lines: 1.A.BMP=3 and 2.b.bmp= +7 are learned, with the blank and plus sign
    // accepted. 3.c.bmp keeps its first score, 1, and 4.d.bmp has 2, so both are in progress.
    // 5.e.bmp is 0, and 6.f.bmp's "lots" is unreadable. 7.g and 8.h have no line, and 9.gone.bmp
    // is ignored.
    const DeckStatus status = deckStatus(folder.path());
    EXPECT_EQ(status.learned, 2);
    EXPECT_EQ(status.inProgress, 2);
    EXPECT_EQ(status.notYetLearned, 1);
    EXPECT_EQ(status.noLine, 2);
    EXPECT_EQ(status.unreadable, 1);

    const std::string before = folder.read("scores.txt");
    const test::Run run = test::runDeck({"status", QString::fromStdString(folder.path())});
    EXPECT_EQ(run.exitCode, 0);
    // Each share of 8 is rounded to a whole percent and to a 30-mark bar. 2 of 8 is 25%, and its
    // 7.5 marks round to 8. 1 of 8 is 12.5%, shown as 13%, and its 3.75 marks round to 4.
    EXPECT_EQ(run.out, "learned (3 or more)       2  ########......................  25%\n"
                       "in progress (1, 2)        2  ########......................  25%\n"
                       "not yet learned (0)       1  ####..........................  13%\n"
                       "no line yet               2  ########......................  25%\n"
                       "score not a number        1  ####..........................  13%\n"
                       "pictures                  8\n"
                       "The quiz enters pictures added since its last save at 0.\n");
    // Reporting only reads: scores.txt is unchanged byte for byte, and the folder still holds just
    // its 8 pictures and scores.txt.
    EXPECT_EQ(folder.read("scores.txt"), before);
    EXPECT_EQ(folder.listingOrder().size(), 9u);
}

// A full-size 97 x 89 picture in one colour, so any pixel inside its box on the sheet shows that
// colour.
std::string filled(QRgb colour) {
    return encodeBmp(97, 89, std::vector<std::uint32_t>(97 * 89, colour));
}

TEST(DeckStatus, TheSheetFramesEachPictureByItsStateLearnedLast) {
    test::ensureGuiApplication();
    TempFolder folder;
    folder.write("1.red.bmp", filled(0xFFFF0000));
    folder.write("2.green.bmp", filled(0xFF00FF00));
    folder.write("3.blue.bmp", filled(0xFF0000FF));
    folder.write("4.black.bmp", filled(0xFF000000));
    folder.write("5.broken.bmp", "BM and nothing more");
    // Red has 3 (learned), green 0, blue 1, and the broken picture 2, while black has no line,
    // which gives the order checked below.
    folder.write("scores.txt",
                 "1.red.bmp=3\r\n2.green.bmp=0\r\n3.blue.bmp=1\r\n5.broken.bmp=2\r\n");
    const std::string sheet = folder / "progress.png";
    const test::Run run = test::runDeck({"status", "--sheet", QString::fromStdString(sheet),
                                         QString::fromStdString(folder.path())});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Drew the sheet " + sheet + "\n"), std::string::npos) << run.out;

    const QImage image(QString::fromStdString(sheet));
    ASSERT_FALSE(image.isNull());
    // No line yet, then 0, then in progress by score, learned last; a picture the quiz cannot
    // show keeps its place, crossed out on white.
    const struct {
        QRgb picture;
        PictureState state;
    } expected[] = {
        {0xFF000000, PictureState::NoLine},     {0xFF00FF00, PictureState::NotYetLearned},
        {0xFF0000FF, PictureState::InProgress}, {0xFFFFFFFF, PictureState::InProgress},
        {0xFFFF0000, PictureState::Learned},
    };
    for (int i = 0; i < 5; ++i) {
        // The pixel 10 right and 30 down from the box's corner is taken inside the drawn picture.
        // The pixel 2 left of the box, at its middle height, is taken on the frame.
        const QRect box = statusSheetPicture(i, 5);
        EXPECT_EQ(image.pixel(box.left() + 10, box.top() + 30), expected[i].picture) << i;
        EXPECT_EQ(QColor(image.pixel(box.left() - 2, box.center().y())),
                  statusSheetFrame(expected[i].state))
            << i;
    }
    // The scores are written under the frames: some dark pixels below each.
    for (int i = 0; i < 5; ++i) {
        const QRect box = statusSheetPicture(i, 5);
        int dark = 0;
        // Rows 6 through 19 below the box's bottom edge are scanned across its width. More than 3
        // pixels with grey below 128 count as written score text.
        for (int y = box.bottom() + 6; y < box.bottom() + 20; ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(dark, 3) << i;
    }
    // The legend opens with the learned colour.
    EXPECT_EQ(QColor(image.pixel(12, 20)), statusSheetFrame(PictureState::Learned));

    // The format follows the name's ending; an ending no writer has is refused before anything.
    const std::string jpeg = folder / "progress.jpg";
    // The same command with a .jpg name succeeds, and the file's opening bytes are checked. The
    // format is thus judged by the written content, not by the name.
    ASSERT_EQ(test::runDeck({"status", "--sheet", QString::fromStdString(jpeg),
                             QString::fromStdString(folder.path())})
                  .exitCode,
              0);
    EXPECT_EQ(folder.read("progress.jpg").substr(0, 3), "\xFF\xD8\xFF");
    const test::Run unknown =
        test::runDeck({"status", "--sheet", QString::fromStdString(folder / "progress.xyz"),
                       QString::fromStdString(folder.path())});
    // An unknown ending is refused before anything is printed: standard output stays empty and the
    // error names the ending.
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_NE(unknown.err.find("no writer makes .xyz; end it in .png"), std::string::npos)
        << unknown.err;
    EXPECT_EQ(unknown.out, "");
}

} // namespace
} // namespace quorvals
