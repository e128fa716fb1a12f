/*
 * Checks the deck writer from two sides: the helpers that refuse, tidy and quote answers, and
 * whole runs. The runs go either through the deck program, via test::runDeck and QProcess, or
 * through a DeckWriter driven directly with drawing jobs. They check that pictures are numbered
 * after the highest number already in a folder, that refused entries take no number and are
 * reported in order, and that shared answers are warned of or noted. Other tests inject failing
 * system calls or terminate or race runs, then check that only whole pictures remain. No file may
 * be replaced, no temporary or empty folder may be left, and the exit status must be 0, 1 or 2.
 */
#include "writing/DeckWriter.h"

#include "cards/AnswerRules.h"
#include "DeckSupport.h"
#include "TempFolder.h"
#include "writing/NewFile.h"

#include <algorithm>
#include <filesystem>
#include <QProcess>
#include <set>
#include <sys/stat.h>

namespace quorvals {
namespace {

using test::TempFolder;

// Each case pairs an answer with the exact reason answerRefusal gives for it at picture number
// 100. value_or turns an accepted answer into "accepted", which matches no reason, so the failure
// shows plainly. The length case counts the name "100." + answer + ".bmp": 4 + 248 + 4 = 256
// bytes, one over the limit, while the 247 bytes below make exactly 255 and pass.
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
        // What a package once gave as an answer: control characters.
        {"1.\x04\x03\b\x01",
         "the answer holds the control character U+0004, which no one can type"},
        {"tab\there", "the answer holds the control character U+0009, which no one can type"},
        {"del\x7F", "the answer holds the control character U+007F, which no one can type"},
        {"c1\xC2\x85", "the answer holds the control character U+0085, which no one can type"},
        {"zero\u200Bwidth",
         "the answer holds the invisible character U+200B, which no one can see or type"},
        {"\uFEFFbom",
         "the answer holds the invisible character U+FEFF, which no one can see or type"},
        {"line\u2028sep",
         "the answer holds the invisible character U+2028, which no one can see or type"},
        {"no\u00A0break",
         "the answer holds the space U+00A0, which a typed plain space does not match"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(answerRefusal(c.answer, 100).value_or("accepted"), c.reason) << c.answer;

    // These must all pass, among them a byte that is not UTF-8 and an emoji sequence joined by
    // U+200D, which is accepted although U+200B is refused.
    for (const std::string& good :
         {std::string("water"), std::string("shui3"), std::string("big apple"), std::string("水"),
          std::string(247, 'a'), std::string("\U0001F469\u200D\U0001F52C"), std::string("caf\xE9")})
        EXPECT_FALSE(answerRefusal(good, 100)) << good;
}

// answerAsMade drops blanks at both ends, whether a tab or a Unicode space such as U+00A0 or
// U+3000, and turns inner ones such as U+2003 and U+202F into one plain space; text that is not
// UTF-8 comes back unchanged, its trailing space included.
TEST(DeckWriter, AnswersAreMadeWithPlainSpacesAndNoBlanksAround) {
    const struct {
        const char* given;
        const char* made;
    } cases[] = {
        {" cat\t", "cat"},
        {"\u00A0big\u2003apple\u3000", "big apple"},
        {"new\u202Fyork", "new york"},
        {"caf\xE9 ", "caf\xE9 "}, // not UTF-8: left to the quiz's rules, byte for byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(answerAsMade(c.given), c.made) << c.given;
}

// Messages quote what they refuse on one line, show control characters rather than send them to
// the terminal, and cut a long text short.
TEST(DeckWriter, QuotesTextsInMessagesSafely) {
    // Each control byte is shown as its picture in the U+2400 block, 0x04 as U+2404 and ESC as
    // U+241B, so "[2J" reaches the terminal as plain text and cannot act on it.
    EXPECT_EQ(quotedForMessage("1.\x04\x1B[2J"), "\"1.\u2404\u241B[2J\"");
    // A line break becomes a space, keeping the message on one line.
    EXPECT_EQ(quotedForMessage("two\nlines"), "\"two lines\"");
    // Ten million bytes come back as the first 59 and an ellipsis, inside the quotes.
    EXPECT_EQ(quotedForMessage(std::string(10'000'000, 'x')),
              "\"" + std::string(59, 'x') + "\u2026\"");
}

// A run warns of answers the quiz could not tell apart, whether made now or there before; one
// that makes nothing leaves no folder it created.
TEST(DeckWriter, WarnsOfSharedAnswersAndLeavesNoEmptyFolder) {
    TempFolder folder;
    // With 1.cat.bmp already there, the six entries are numbered 2 to 7 and the old picture counts
    // as one that shares "cat".
    folder.write("1.cat.bmp", "old cat");
    const test::Run run =
        test::runDeck({"words", "--quiet", "-", QString::fromStdString(folder.path())},
                      "猫\tcat\n犬\tdog\n狗\tdog\n鸟\tbird\n咖啡\tcaf\u00e9\n珈琲\tcafe\u0301\n");
    EXPECT_EQ(run.exitCode, 0);
    // Warnings come even with --quiet, one per shared answer and in order of answer. The
    // precomposed and decomposed spellings of café count as one answer, and the first spelling met
    // is the one quoted.
    EXPECT_EQ(run.err,
              "warning: the answer \"caf\u00e9\" is shared by 6.caf\u00e9.bmp, 7.cafe\u0301.bmp\n"
              "warning: the answer \"cat\" is shared by 1.cat.bmp (already in the folder), "
              "2.cat.bmp\n"
              "warning: the answer \"dog\" is shared by 3.dog.bmp, 4.dog.bmp\n");

    const std::string nested = folder / "new/deck";
    // Both lines are refused, one for an empty answer and one for a dot, so nothing is written
    // into the two folders the run would have had to create.
    const test::Run refused =
        test::runDeck({"words", "-", QString::fromStdString(nested)}, "x\t\ny\tetc.\n");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "Made nothing in " + nested + ", refused 2\n");
    // Not even the outer "new" stays, although only "new/deck" was named.
    EXPECT_FALSE(folder.exists("new")) << "no empty folder is left";
}

// A reading deck keeps its homophones: one note counts them, and --quiet leaves it out.
TEST(DeckWriter, AReadingDeckNotesItsSharedAnswersInOneLine) {
    // A black picture is never blank, so every add below is made.
    QImage ink(kPictureWidth, kPictureHeight, QImage::Format_ARGB32);
    ink.fill(Qt::black);
    for (const bool quiet : {false, true}) {
        TempFolder folder;
        folder.write("1.ka.bmp", "old ka");
        testing::internal::CaptureStderr();
        {
            DeckWriter writer(folder.path(), WriteOptions{false, quiet, true});
            // Of these seven answers, "ka" is shared with the picture already in the folder,
            // "hito" is used three times and "yama" twice: three shared answers, while "kawa"
            // stands alone.
            for (const char* answer : {"ka", "hito", "yama", "hito", "hito", "kawa", "yama"})
                writer.add(answer, answer, [&] { return DrawJob([ink] { return Drawing(ink); }); });
            EXPECT_EQ(writer.finish(), 0);
        }
        // All three go into one note rather than a warning each, and nothing is written when
        // quiet.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  quiet ? ""
                        : "note: 3 answers are shared by several pictures, as readings are, and "
                          "kept: the quiz takes any of them (quorvals-deck check names them)\n");
        // Seven pictures made beside the old one make 8 entries: shared answers are kept.
        EXPECT_EQ(folder.listingOrder().size(), 8u);
    }
}

TEST(DeckWriter, RefusesAPictureThatWouldBeBlank) {
    TempFolder folder;
    QImage snow(kPictureWidth, kPictureHeight, QImage::Format_ARGB32);
    snow.fill(Qt::white);
    QImage ink = snow;
    // Blank means every pixel is the white background: one pixel at (250, 250, 250), just off
    // white, is enough to keep this picture.
    ink.setPixel(0, 0, qRgb(250, 250, 250));
    testing::internal::CaptureStderr();
    {
        DeckWriter writer(folder.path(), WriteOptions{false, true});
        writer.add("snow", "snow", [&] { return DrawJob([snow] { return Drawing(snow); }); });
        writer.add("ink", "ink", [&] { return DrawJob([ink] { return Drawing(ink); }); });
        EXPECT_EQ(writer.finish(), 1);
    }
    // Each refusal is written as the label, the refused answer and the reason.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "snow: refused \"snow\": the picture would be blank: every pixel is the white "
              "background\n");
    // The refused picture takes no number, so the first one made is 1.
    EXPECT_EQ(folder.listingOrder(), std::vector<std::string>{"1.ink.bmp"});
}

TEST(DeckWriter, RefusedLinesAreNamedAndTheRestAreStillMade) {
    TempFolder folder;
    const test::Run run =
        test::runDeck({"words", "-", QString::fromStdString(folder.path())},
                      "one\tone\nslash\tand/or\ndot\tetc.\nequals\te=mc2\nempty\t\ntwo\ttwo\n");
    EXPECT_EQ(run.exitCode, 1);
    // Each refused line is named by its line number in standard input. An empty answer is reported
    // by its entry, "empty", since there is no answer to quote.
    EXPECT_EQ(run.err,
              "standard input:2: refused \"and/or\": the answer holds \"/\", which no file name "
              "can\n"
              "standard input:3: refused \"etc.\": the answer holds \".\"; the quiz would ask "
              "only for the text before it\n"
              "standard input:4: refused \"e=mc2\": the answer holds \"=\"; scores.txt could not "
              "keep its score\n"
              "standard input:5: refused entry \"empty\": the answer is empty\n");
    // Only "one" and "two" are made, as 1 and 2; any refusal makes the exit code 1.
    EXPECT_EQ(run.out, "Made 2 pictures in " + folder.path() + " (numbers 1 to 2), refused 4\n");
    EXPECT_EQ(folder.listingOrder().size(), 2u);
    EXPECT_TRUE(folder.exists("1.one.bmp"));
    EXPECT_TRUE(folder.exists("2.two.bmp"));
}

TEST(DeckWriter, ExtendsADeckAfterItsHighestNumberAndTouchesNothingElse) {
    TempFolder folder;
    // The highest number among the .bmp files is 12, from "012.dog.BMP", since leading zeros and
    // an upper-case extension still count. "water.bmp" has no number and "999.notes.txt" is no
    // picture, so new pictures start at 13.
    folder.write("3.cat.bmp", "old cat");
    folder.write("012.dog.BMP", "old dog");
    folder.write("water.bmp", "no number");
    folder.write("999.notes.txt", "not a picture");
    folder.write("scores.txt", "3.cat.bmp=2\r\nwater.bmp=0\r\n");
    const QString list = QString::fromStdString(folder / "list.txt");
    folder.write("list.txt", "A\tant\nB\tbee\n");

    // A dry run lists each path it would make with its entry and the numbers it would use, and
    // writes nothing.
    EXPECT_EQ(
        test::runDeck({"words", "--dry-run", list, QString::fromStdString(folder.path())}).out,
        folder / "13.ant.bmp  A\n" + folder / "14.bee.bmp  B\n" + "Would make 2 pictures in " +
            folder.path() + " (numbers 13 to 14)\n");
    EXPECT_FALSE(folder.exists("13.ant.bmp"));

    // Each real run appends after the highest number at its start: the first makes 13 and 14, the
    // second 15 and 16.
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(test::runDeck({"words", "--quiet", list, QString::fromStdString(folder.path())})
                      .exitCode,
                  0);
    for (const char* made : {"13.ant.bmp", "14.bee.bmp", "15.ant.bmp", "16.bee.bmp"})
        EXPECT_TRUE(folder.exists(made)) << made;
    EXPECT_EQ(folder.read("3.cat.bmp"), "old cat");
    EXPECT_EQ(folder.read("012.dog.BMP"), "old dog");
    EXPECT_EQ(folder.read("scores.txt"), "3.cat.bmp=2\r\nwater.bmp=0\r\n");
    // Six files written beforehand and four pictures make 10, and the old files and scores.txt
    // keep their bytes.
    EXPECT_EQ(folder.listingOrder().size(), 10u) << "no temporary file is left";
}

TEST(DeckWriter, CreatesTheFolderAndNeverReplacesAFile) {
    TempFolder folder;
    const std::string nested = folder / "new/deck";
    EXPECT_EQ(
        test::runDeck({"words", "--quiet", "-", QString::fromStdString(nested)}, "x\tx\n").exitCode,
        0);
    EXPECT_TRUE(std::filesystem::exists(nested + "/1.x.bmp"));
    // Asking for a folder under an existing file is a fatal error: exit status 2, with the
    // system's reason.
    const test::Run underAFile = test::runDeck(
        {"words", "--quiet", "-", QString::fromStdString(nested + "/1.x.bmp/deck")}, "y\ty\n");
    EXPECT_EQ(underAFile.exitCode, 2);
    EXPECT_EQ(underAFile.err, "quorvals-deck: Cannot create folder \"" + nested +
                                  "/1.x.bmp/deck\". Not a directory\n");

    folder.write("1.taken.bmp", "mine");
    try {
        // writeNewFileWhole never replaces: with the name taken it throws "File exists" and leaves
        // the old bytes.
        writeNewFileWhole(Folder(folder.path()), "1.taken.bmp", "theirs", SystemCalls::real());
        FAIL() << "an existing file was replaced";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + folder / "1.taken.bmp" + "\". File exists");
    }
    EXPECT_EQ(folder.read("1.taken.bmp"), "mine");
    // The folder holds only "new" and "1.taken.bmp", so the temporary made before the refusal was
    // removed.
    EXPECT_EQ(folder.listingOrder().size(), 2u) << "the temporary file is gone";
}

// Deck pictures go through the quiz's own durable write, so its faults can be injected here too.
TEST(DeckWriter, AFailedWriteLeavesNeitherThePictureNorATemporary) {
    TempFolder folder;
    SystemCalls calls = SystemCalls::real();
    // Every write fails as a full disk would, and the message carries the system's text for
    // ENOSPC.
    calls.write = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    try {
        writeNewFileWhole(Folder(folder.path()), "1.cat.bmp", "BM...", calls);
        FAIL() << "the write did not fail";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + folder / "1.cat.bmp" + "\". No space left on device");
    }
    // Neither the picture nor its temporary remains.
    EXPECT_TRUE(folder.listingOrder().empty());
}

// Pictures are drawn ahead of the one being written; what comes out must not show it.
TEST(DeckWriter, DrawingAheadKeepsTheOrderAndTheNumbersOfDrawingOneByOne) {
    TempFolder folder;
    // 8.old.bmp makes the first number 9.
    folder.write("8.old.bmp", "old");
    const QImage white = [] {
        QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixel(48, 44, qRgb(0, 0, 0)); // not blank
        return image;
    }();
    const auto picture = [&] { return DrawJob([white] { return Drawing(white); }); };
    // "9." + 249 bytes + ".bmp" is 255 bytes, so this answer fits only if it gets number 9.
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
        writer.add("longest", longest, picture);
        // A Drawing made from text carries a failure, and that text becomes the refusal's reason.
        writer.add("unreadable", "b", [] { return DrawJob([] { return Drawing("no image"); }); });
        writer.add("c", "c", picture);
        // Refusals from the caller appear among the others, in the order of their entries.
        writer.refuse("told", "d", "refused by the caller");
        for (int i = 0; i < 200; ++i)
            writer.add("many", "e" + std::to_string(i), picture);
        writer.refuse("last", "f", "refused at the end");
        EXPECT_EQ(writer.finish(), 1);
        // The longest is made as 9, c as 10 and the 200 others as 11 to 210: 202 in all.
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
    // 202 made, plus 8.old.bmp and the other program's 9.a.bmp, make 204.
    EXPECT_EQ(folder.listingOrder().size(), 204u) << "nothing else, no temporary file";
}

TEST(DeckWriter, ATerminatedRunLeavesOnlyWholePictures) {
    QByteArray list;
    // Two thousand entries give the run time to be stopped partway.
    for (int i = 0; i < 2000; ++i)
        list += "word " + QByteArray::number(i) + "\tanswer" + QByteArray::number(i) + "\n";
    for (const std::size_t madeBefore : {1, 50, 200, 400}) {
        TempFolder folder;
        QProcess process;
        process.start(QStringLiteral(QUORVALS_DECK),
                      {"words", "--quiet", "-", QString::fromStdString(folder.path())});
        process.write(list);
        process.closeWriteChannel();
        // Polls every 2 ms until the run ends or the folder holds at least madeBefore entries.
        while (!process.waitForFinished(2) && folder.listingOrder().size() < madeBefore) {
        }
        process.terminate();
        process.waitForFinished(10000);
        // CrashExit shows the run was stopped by the signal; a run that had already finished would
        // prove nothing.
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "the run had ended already";

        const std::vector<std::string> names = folder.listingOrder();
        EXPECT_LT(names.size(), 2000u);
        for (const std::string& name : names) {
            // Temporaries start with a dot.
            ASSERT_NE(name[0], '.') << "a temporary file is left: " << name;
            // Each picture left must load whole, at 97 by 89.
            EXPECT_EQ(loadPictureFile(folder / name, QSize(97, 89)).size(), QSize(97, 89)) << name;
        }
    }
}

} // namespace
} // namespace quorvals

namespace quorvals {
namespace {

std::vector<std::string> sortedNames(const TempFolder& folder) {
    // listingOrder gives the directory's own order; sorting makes the comparison stable.
    std::vector<std::string> names = folder.listingOrder();
    std::sort(names.begin(), names.end());
    return names;
}

QImage whiteCard() {
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The one black pixel at (48, 44) keeps the card from being refused as blank.
    image.setPixel(48, 44, qRgb(0, 0, 0)); // not blank
    return image;
}

// Images read from a package wait in their jobs until drawn: they are drawn ahead only while
// what they hold stays under a few megabytes, so a package's memory is bounded by its largest
// entry, while small inputs still go 64 ahead.
TEST(DeckWriter, PicturesHoldingMuchInputAreWrittenBeforeMoreAreRead) {
    TempFolder folder;
    const auto picture = [] { return DrawJob([] { return Drawing(whiteCard()); }); };
    DeckWriter writer(folder.path(), WriteOptions{false, true});
    // 3 << 20 is 3,145,728 bytes, a few megabytes, while 1000 bytes is far under.
    const std::size_t small = 1000, large = std::size_t(3) << 20;
    for (int i = 0; i < 10; ++i)
        writer.add("small", "s" + std::to_string(i), picture, {}, &small);
    // The ten small inputs, numbers 1 to 10, stay held in their jobs, so none is written yet.
    EXPECT_TRUE(folder.listingOrder().empty()) << "small inputs were not drawn ahead";
    writer.add("large", "a", picture, {}, &large);
    writer.add("large", "b", picture, {}, &large);
    // Adding the second large input wrote the first rather than hold about 6 MB at once; the
    // second is still held.
    EXPECT_TRUE(folder.exists("11.a.bmp")) << "two large inputs were held at once";
    EXPECT_FALSE(folder.exists("12.b.bmp"));
    EXPECT_EQ(writer.finish(), 0);
    // finish writes whatever is still held.
    EXPECT_TRUE(folder.exists("12.b.bmp"));
}

// A full disk fails every picture after it alike: the run stops at the first, says once how far
// it got, and leaves no temporary. Pictures are written on the drawing threads in any order, so
// the disk fills by the picture: each carries its number in its bottom-left pixel, which is the
// first a bitmap stores.
TEST(DeckWriter, AFullDiskStopsTheRunWithOneMessage) {
    TempFolder folder;
    SystemCalls calls = SystemCalls::real();
    // A bitmap's 14-byte file header and 40-byte info header end at byte 54. Its first pixel is
    // stored blue, green, red, so the red value is at byte 56.
    constexpr std::size_t kFirstPixel = 54; // after the headers, blue, green, red
    calls.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
        // Only a write long enough to reach that byte carries a picture. The fault strikes every
        // picture whose first red value is 3 or more, that is w3 onward, whatever order the
        // threads write in; other writes go through.
        if (size > kFirstPixel + 2 &&
            static_cast<const unsigned char*>(data)[kFirstPixel + 2] >= 3) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, size);
    };
    const auto numbered = [](int i) {
        QImage image = whiteCard();
        // A bitmap stores its rows bottom up, so this pixel's red value i is the byte the fault
        // reads.
        image.setPixel(0, kPictureHeight - 1, qRgb(i, 0, 0));
        return image;
    };
    testing::internal::CaptureStderr();
    int status = 0;
    {
        DeckWriter writer(folder.path(), WriteOptions{false, true}, calls);
        for (int i = 0; i < 50; ++i)
            writer.add("line " + std::to_string(i), "w" + std::to_string(i),
                       [&] { return DrawJob([numbered, i] { return Drawing(numbered(i)); }); });
        // One more entry after the fifty, refused by the caller for an empty answer.
        writer.refuse("line 50", "", "the answer is empty");
        status = writer.finish();
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // There is one message for the first failure, 4.w3.bmp, then one summary: of 51 entries, 3
    // were made and 48 were not, the refused one included.
    EXPECT_EQ(errors, "Cannot create file \"" + folder / "4.w3.bmp" +
                          "\". No space left on device\nThe disk is full: made 3 pictures in " +
                          folder.path() + ", 48 not made\n");
    EXPECT_EQ(sortedNames(folder), (std::vector<std::string>{"1.w0.bmp", "2.w1.bmp", "3.w2.bmp"}));
}

// Runs into one folder take turns: two at once never number two pictures alike, whatever their
// environment.
TEST(DeckWriter, RunsIntoOneFolderAtOnceNeverShareANumber) {
    TempFolder folder;
    std::string first, second;
    for (int i = 0; i < 150; ++i) {
        first += "cat" + std::to_string(i) + "\tcat" + std::to_string(i) + "\n";
        second += "dog" + std::to_string(i) + "\tdog" + std::to_string(i) + "\n";
    }
    folder.write("cats.txt", first);
    folder.write("dogs.txt", second);
    const QString deck = QString::fromStdString(folder / "deck");
    QProcess cats, dogs;
    // Only the dog run gets its own XDG_RUNTIME_DIR, a new folder made 0700, while the cat run
    // keeps the system's. The two runs therefore do not share that directory, and they must still
    // take turns.
    ASSERT_EQ(::mkdir((folder / "runtime").c_str(), 0700), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder / "runtime"));
    dogs.setProcessEnvironment(environment);
    cats.start(QStringLiteral(QUORVALS_DECK),
               {"words", "--quiet", QString::fromStdString(folder / "cats.txt"), deck});
    dogs.start(QStringLiteral(QUORVALS_DECK),
               {"words", "--quiet", QString::fromStdString(folder / "dogs.txt"), deck});
    ASSERT_TRUE(cats.waitForFinished(120000) && dogs.waitForFinished(120000));
    EXPECT_EQ(cats.exitCode(), 0) << cats.readAllStandardError().toStdString();
    EXPECT_EQ(dogs.exitCode(), 0) << dogs.readAllStandardError().toStdString();

    std::set<long long> numbers;
    std::size_t pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "deck")) {
        const std::string name = entry.path().filename().string();
        // No temporary is left in the deck.
        ASSERT_FALSE(name.starts_with('.')) << name << " is left";
        numbers.insert(pictureNumberOf(name));
        ++pictures;
    }
    EXPECT_EQ(pictures, 300u);
    EXPECT_EQ(numbers.size(), 300u) << "a number was taken twice";
    // 300 pictures with 300 different numbers, the highest being 300.
    EXPECT_EQ(*numbers.rbegin(), 300);
}

// What a killed run left is cleared by the next run into the folder, and only that: the quiz's
// own temporary may belong to a save in progress.
TEST(DeckWriter, TheNextRunRemovesTheTemporariesOfAKilledOne) {
    TempFolder folder;
    // A picture temporary with the quiz's suffix, as a killed run leaves it, is removed.
    folder.write(".7.cat.bmp.quorvals-Ab12Cd", "half");
    // The quiz's own temporary of scores.txt is kept, since a save may still be writing it.
    folder.write(".scores.txt.quorvals-Xy34Ef", "saving");
    // A name with another suffix is not the writer's temporary and stays.
    folder.write(".7.cat.bmp.tmp", "someone else's");
    {
        DeckWriter writer(folder.path(), WriteOptions{false, true});
        writer.add("x", "x", [] { return DrawJob([] { return Drawing(whiteCard()); }); });
        EXPECT_EQ(writer.finish(), 0);
    }
    EXPECT_EQ(
        sortedNames(folder),
        (std::vector<std::string>{".7.cat.bmp.tmp", ".scores.txt.quorvals-Xy34Ef", "1.x.bmp"}));
}

TEST(DeckWriter, NamesWhyAFolderCannotBeMadeAndLeavesNoneWhenNothingIsMade) {
    TempFolder folder;
    std::filesystem::create_symlink(folder / "gone", folder / "link");
    const test::Run dangling =
        test::runDeck({"words", "-", QString::fromStdString(folder / "link")}, "x\tx\n");
    // Exit 2, and the message names where the link points and that the target does not exist.
    EXPECT_EQ(dangling.exitCode, 2);
    EXPECT_EQ(dangling.err, "quorvals-deck: Cannot create folder \"" + folder / "link" +
                                "\": it is a symbolic link to \"" + folder / "gone" +
                                "\", which does not exist\n");

    const test::Run nothing =
        test::runDeck({"words", "-", QString::fromStdString(folder / "new")}, "x\t\n");
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "new")) << "an empty folder is left";
}

} // namespace
} // namespace quorvals
