/*
 * Checks how decks are written, both in process through answerRefusal, writeNewFileWhole and
 * DeckWriter, and through the built program that runDeck starts. Each test works in its own
 * TempFolder. It pins down the refusal lines on standard error, the summary on standard output,
 * the exit code and the exact listing of the folder afterwards, so that a leftover temporary file
 * or a replaced picture shows as a wrong count or wrong content.
 */
#include "DeckWriter.h"

#include "DeckSupport.h"
#include "TempFolder.h"

#include <filesystem>

namespace quorvals {
namespace {

using test::TempFolder;

TEST(DeckWriter, RefusesEveryAnswerTheQuizCouldNotAskExactly) {
    const struct {
        std::string answer;
        const char* reason;
    } cases[] = {
        {"", "the answer is empty"},
        {"and/or", "the answer holds \"/\", which no file name can"},
        {std::string("nul\0byte", 8), "the answer holds a NUL byte, which no file name can"},
        {"two\rlines", "the answer holds a line break; scores.txt could not keep its score"},
        {"two\nlines", "the answer holds a line break; scores.txt could not keep its score"},
        {"e=mc2", "the answer holds \"=\"; scores.txt could not keep its score"},
        {"etc.", "the answer holds \".\"; the quiz would ask only for the text before it"},
        // At number 100 the name is the answer and 8 bytes.
        {std::string(248, 'a'), "the picture name would be 256 bytes, longer than 255"},
    };
    // value_or turns acceptance into the word "accepted", so an answer wrongly let through fails
    // showing that word beside the expected reason. Number 100 fixes the digits that count toward
    // the name's length.
    for (const auto& c : cases)
        EXPECT_EQ(answerRefusal(c.answer, 100).value_or("accepted"), c.reason) << c.answer;

    // 247 bytes is the longest answer accepted at number 100: the 4 bytes of "100." plus 247 plus
    // the 4 of ".bmp" make 255.
    for (const std::string& good :
         {std::string("water"), std::string("shui3"), std::string("big apple"), std::string("水"),
          std::string(247, 'a')})
        EXPECT_FALSE(answerRefusal(good, 100)) << good;
}

TEST(DeckWriter, RefusedLinesAreNamedAndTheRestAreStillMade) {
    TempFolder folder;
    const test::Run run =
        test::runDeck({"words", "-", QString::fromStdString(folder.path())},
                      "one\tone\nslash\tand/or\ndot\tetc.\nequals\te=mc2\nempty\t\ntwo\ttwo\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "standard input:2: refused \"and/or\": the answer holds \"/\", which no file name "
              "can\n"
              "standard input:3: refused \"etc.\": the answer holds \".\"; the quiz would ask "
              "only for the text before it\n"
              "standard input:4: refused \"e=mc2\": the answer holds \"=\"; scores.txt could not "
              "keep its score\n"
              "standard input:5: refused \"\": the answer is empty\n");
    EXPECT_EQ(run.out, "Made 2 pictures in " + folder.path() + " (numbers 1 to 2), refused 4\n");
    EXPECT_EQ(folder.listingOrder().size(), 2u);
    EXPECT_TRUE(folder.exists("1.one.bmp"));
    EXPECT_TRUE(folder.exists("2.two.bmp"));
}

TEST(DeckWriter, ExtendsADeckAfterItsHighestNumberAndTouchesNothingElse) {
    TempFolder folder;
    folder.write("3.cat.bmp", "old cat");
    folder.write("012.dog.BMP", "old dog");
    folder.write("water.bmp", "no number");
    folder.write("999.notes.txt", "not a picture");
    folder.write("scores.txt", "3.cat.bmp=2\r\nwater.bmp=0\r\n");
    const QString list = QString::fromStdString(folder / "list.txt");
    folder.write("list.txt", "A\tant\nB\tbee\n");

    // The next number is 13 because 012.dog.BMP counts as 12 despite its leading zero and capital
    // extension, while 999.notes.txt is no picture and water.bmp has no number. The dry run writes
    // nothing.
    EXPECT_EQ(
        test::runDeck({"words", "--dry-run", list, QString::fromStdString(folder.path())}).out,
        folder / "13.ant.bmp  A\n" + folder / "14.bee.bmp  B\n" + "Would make 2 pictures in " +
            folder.path() + " (numbers 13 to 14)\n");
    EXPECT_FALSE(folder.exists("13.ant.bmp"));

    // The second run numbers after the first, as 15 and 16, since the highest is then 14.
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(test::runDeck({"words", "--quiet", list, QString::fromStdString(folder.path())})
                      .exitCode,
                  0);
    for (const char* made : {"13.ant.bmp", "14.bee.bmp", "15.ant.bmp", "16.bee.bmp"})
        EXPECT_TRUE(folder.exists(made)) << made;
    EXPECT_EQ(folder.read("3.cat.bmp"), "old cat");
    EXPECT_EQ(folder.read("012.dog.BMP"), "old dog");
    EXPECT_EQ(folder.read("scores.txt"), "3.cat.bmp=2\r\nwater.bmp=0\r\n");
    // Ten entries: the six files written above and the four pictures.
    EXPECT_EQ(folder.listingOrder().size(), 10u) << "no temporary file is left";
}

TEST(DeckWriter, CreatesTheFolderAndNeverReplacesAFile) {
    TempFolder folder;
    const std::string nested = folder / "new/deck";
    EXPECT_EQ(
        test::runDeck({"words", "--quiet", "-", QString::fromStdString(nested)}, "x\tx\n").exitCode,
        0);
    EXPECT_TRUE(std::filesystem::exists(nested + "/1.x.bmp"));
    // A deck path below a regular file cannot be created, so the whole run stops with exit code 2
    // and the system's reason.
    const test::Run underAFile = test::runDeck(
        {"words", "--quiet", "-", QString::fromStdString(nested + "/1.x.bmp/deck")}, "y\ty\n");
    EXPECT_EQ(underAFile.exitCode, 2);
    EXPECT_EQ(underAFile.err, "quorvals-deck: Cannot create folder \"" + nested +
                                  "/1.x.bmp/deck\". Not a directory\n");

    folder.write("1.taken.bmp", "mine");
    try {
        writeNewFileWhole(folder.path(), "1.taken.bmp", "theirs");
        FAIL() << "an existing file was replaced";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + folder / "1.taken.bmp" + "\". File exists");
    }
    EXPECT_EQ(folder.read("1.taken.bmp"), "mine");
    // The folder holds 1.taken.bmp and the new folder made above, so nothing written before the
    // refusal is left behind.
    EXPECT_EQ(folder.listingOrder().size(), 2u) << "the temporary file is gone";
}

// Pictures are drawn ahead of the one being written; what comes out must not show it.
TEST(DeckWriter, DrawingAheadKeepsTheOrderAndTheNumbersOfDrawingOneByOne) {
    TempFolder folder;
    // Numbering starts at 9, after this picture.
    folder.write("8.old.bmp", "old");
    const QImage white = [] {
        QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }();
    const auto picture = [&] { return DrawJob([white] { return Drawing(white); }); };
    const std::string longest(249, 'l'); // 255 bytes as number 9, too long as number 10
    testing::internal::CaptureStderr();
    {
        DeckWriter writer(folder.path(), WriteOptions{false, true});
        // Another program takes the name while the picture is drawn: its number stays free.
        writer.add("taken", "a", [&] {
            return DrawJob([&, white] {
                folder.write("9.a.bmp", "theirs");
                return Drawing(white);
            });
        });
        // longest lands on 9 only if a picture refused while being written leaves its number free;
        // given 10, its name would pass 255 bytes and be refused.
        writer.add("longest", longest, picture);
        // A Drawing made from text is a failed drawing, and, as the captured output shows, that
        // text becomes the reason for the refusal.
        writer.add("unreadable", "b", [] { return DrawJob([] { return Drawing("no image"); }); });
        writer.add("c", "c", picture);
        writer.refuse("told", "d", "refused by the caller");
        for (int i = 0; i < 200; ++i)
            writer.add("many", "e" + std::to_string(i), picture);
        writer.refuse("last", "f", "refused at the end");
        // finish returns 1, as the program's exit code is when something was refused; made counts
        // longest, c and the 200 others.
        EXPECT_EQ(writer.finish(), 1);
        EXPECT_EQ(writer.made(), 202);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "taken: refused \"a\": Cannot create file \"" + folder / "9.a.bmp" +
                  "\". File exists\n"
                  "unreadable: refused \"b\": no image\n"
                  "told: refused \"d\": refused by the caller\n"
                  "last: refused \"f\": refused at the end\n");
    EXPECT_EQ(folder.read("9.a.bmp"), "theirs");
    EXPECT_TRUE(folder.exists("9." + longest + ".bmp"));
    EXPECT_TRUE(folder.exists("10.c.bmp"));
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(folder.exists(std::to_string(11 + i) + ".e" + std::to_string(i) + ".bmp")) << i;
    // 204 entries: the old picture, the other program's 9.a.bmp and the 202 made.
    EXPECT_EQ(folder.listingOrder().size(), 204u) << "nothing else, no temporary file";
}

TEST(DeckWriter, ATerminatedRunLeavesOnlyWholePictures) {
    QByteArray list;
    for (int i = 0; i < 2000; ++i)
        list += "word " + QByteArray::number(i) + "\tanswer" + QByteArray::number(i) + "\n";
    for (const std::size_t madeBefore : {1, 50, 200, 400}) {
        TempFolder folder;
        QProcess process;
        process.start(QStringLiteral(QUORVALS_DECK),
                      {"words", "--quiet", "-", QString::fromStdString(folder.path())});
        process.write(list);
        process.closeWriteChannel();
        // Polls every 2 ms until the process ends or the folder holds as many entries as wanted,
        // so each pass is stopped at a different point of the run.
        while (!process.waitForFinished(2) && folder.listingOrder().size() < madeBefore) {
        }
        process.terminate();
        process.waitForFinished(10000);
        // A crash exit shows the terminate signal stopped the run midway; a normal exit would mean
        // every picture was already made, and nothing was tested.
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "the run had ended already";

        const std::vector<std::string> names = folder.listingOrder();
        EXPECT_LT(names.size(), 2000u);
        for (const std::string& name : names) {
            // A leading full stop marks a temporary file here; every other name must be a whole
            // picture that loads at the box's size.
            ASSERT_NE(name[0], '.') << "a temporary file is left: " << name;
            EXPECT_EQ(loadPictureFile(folder / name, QSize(97, 89)).size(), QSize(97, 89)) << name;
        }
    }
}

} // namespace
} // namespace quorvals
