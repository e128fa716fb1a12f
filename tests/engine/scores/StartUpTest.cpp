/*
 * Tests what QuizEngine::FormCreate does at start-up on a temporary folder: which files and score
 * lines end up in the score store, in which order and spelling, which of them are drawn into the
 * composer's working set, and what a score file that cannot be opened or too few pictures leaves
 * behind. Each test fills the folder through TempFolder (empty files, score text, directories,
 * symlinks, fifos), calls FormCreate once and reads the result through ScoreStore, WorkingSet and
 * the FakeControls state. Nothing is written to disk by start-up itself.
 */
#include "FakeControls.h"
#include "QuizEngine.h"
#include "RandomSource.h"
#include "TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvals {
namespace {

using test::FakeControls;
using test::TempFolder;

// Copies every line in index order, so one comparison checks both the text of each line and where
// it sits.
std::vector<std::string> linesOf(const ScoreStore& store) {
    std::vector<std::string> lines;
    for (int i = 0; i < store.count(); ++i)
        lines.emplace_back(store.lineAt(i));
    return lines;
}

// Members are built in declaration order, so the folder, the fake controls and the generator
// already exist when the engine is built from them; moving engine above them would build it from
// unconstructed members. The seed 7 makes every draw the same from run to run.
struct StartUp : testing::Test {
    TempFolder folder;
    FakeControls controls;
    SeededRandom random{7};
    QuizEngine engine{folder.path(), controls, random};
};

// Twenty numbered bitmaps plus three extras; every name the folder lists except notes.txt is
// expected as a line with value 0, so an upper-case ending and a leading dot are still taken as
// bitmaps.
TEST_F(StartUp, EntersEveryPictureAtZeroInListingOrderAndWritesNothing) {
    std::vector<std::string> names;
    for (int i = 1; i <= 20; ++i)
        names.push_back(std::to_string(i) + ".word" + std::to_string(i) + ".bmp");
    folder.touch(names);
    folder.touch({"notes.txt", "UPPER.BMP", ".hidden.h.bmp"});

    engine.FormCreate();

    std::vector<std::string> expected;
    for (const std::string& name : folder.listingOrder())
        if (name != "notes.txt")
            expected.push_back(name + "=0");
    EXPECT_EQ(linesOf(engine.scores()), expected);
    // Start-up builds the store in memory only; no scores.txt is created.
    EXPECT_FALSE(folder.exists("scores.txt"));
    // The working set holds 15 here even though 22 names were entered.
    EXPECT_EQ(engine.composer().workingSet().count(), 15);
}

TEST_F(StartUp, KnownPicturesKeepTheirLinesAndEmptyValuesBecomeZero) {
    // "1.A.bmp" already covers 1.a.BMP despite the case, so it gets no new line; "other.bmp" stays
    // though no file has that name; the empty value of "2.B.BMP=" becomes 0 and the line takes the
    // folder's spelling "2.b.bmp"; "3.c.bmp= +2" keeps its text exactly. Only 4.d.bmp is new,
    // appended at index 4, for 5 lines in all.
    folder.write("scores.txt", "1.A.bmp=2\nother.bmp=1\n2.B.BMP=\n3.c.bmp= +2\n");
    folder.touch({"1.a.BMP", "2.b.bmp", "3.c.bmp", "4.d.bmp"});

    engine.FormCreate();

    const std::vector<std::string> lines = linesOf(engine.scores());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"1.A.bmp=2", "other.bmp=1", "2.b.bmp=0", "3.c.bmp= +2"}));
    EXPECT_EQ(lines.at(4), "4.d.bmp=0");
    EXPECT_EQ(lines.size(), 5u);
}

// Names that are not UTF-8 are read as Windows-1252, letters and case, as they show; they never
// meet a UTF-8 name of the same text, whose line and matching stay as they were.
TEST_F(StartUp, ANameNotInUtf8FindsItsLineWhateverTheCaseOfItsLetters) {
    // CR LF endings in the file; the lines are read without them.
    folder.write("scores.txt", "1.\xe4rger.bmp=2\r\n2.\xc3\xa9t\xc3\xa9.bmp=1\r\n");
    folder.touch({"1.\xc4rger.bmp", "2.\xc9T\xc9.bmp", "3.c.bmp", "4.d.bmp"});

    engine.FormCreate();

    const std::vector<std::string> lines = linesOf(engine.scores());
    // Both stored lines stay as written and first. The names added after them come in listing
    // order, which the test does not fix, so they are sorted first; the second file is among them
    // because the UTF-8 line does not claim it.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2),
              (std::vector<std::string>{"1.\xe4rger.bmp=2", "2.\xc3\xa9t\xc3\xa9.bmp=1"}));
    std::vector<std::string> added(lines.begin() + 2, lines.end());
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{"2.\xc9T\xc9.bmp=0", "3.c.bmp=0", "4.d.bmp=0"}));
}

// Names are looked up in groups, and a file in another order than the folder's takes the hashed
// path: the first line of a name still wins, and two files differing only in case, both new,
// still get one line between them, whether or not they fall into the same group.
TEST(StartUpInAnyOrder, EachNameFindsItsFirstLineAndCaseTwinsShareOne) {
    // The same check at two deck sizes, so the names fall into the lookup groups differently.
    for (int size : {100, 700}) {
        TempFolder folder;
        std::vector<std::string> names;
        std::string file;
        for (int i = 0; i < size; ++i)
            names.push_back(std::to_string(i) + ".w.bmp");
        // The file lists the names in reverse, which is not the folder's order, then ends with a
        // second line for name 5 in another case.
        for (int i = size - 1; i >= 0; --i)
            file += names[i] + "=1\r\n";
        file += "5.W.BMP=2\r\n"; // a later line of a known name
        folder.write("scores.txt", file);
        // Two new files that differ only in case, and 7.W.bmp, whose name matches the existing
        // line "7.w.bmp" apart from case.
        names.insert(names.end(), {"NEW.x.bmp", "new.X.bmp", "7.W.bmp"});
        folder.touch(names);
        FakeControls controls;
        SeededRandom random{7};
        QuizEngine engine{folder.path(), controls, random};

        engine.FormCreate();

        const std::vector<std::string> lines = linesOf(engine.scores());
        // For size 100: the 100 written lines, the later "5.W.BMP" line kept, and one shared line
        // for the two case twins, giving 102; 7.W.bmp adds nothing.
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(size) + 2) << size;
        // The twin the folder lists first decides how the shared line is spelt.
        std::string firstNew;
        for (const std::string& name : folder.listingOrder())
            if (firstNew.empty() && (name == "NEW.x.bmp" || name == "new.X.bmp"))
                firstNew = name;
        EXPECT_EQ(lines.back(), firstNew + "=0") << size;
        // Name 5 was written at index size-1-5, 94 for size 100, and that first line is found
        // rather than the later one at index size.
        EXPECT_EQ(engine.scores().indexOf("5.w.bmp"), size - 1 - 5);
        // 7.W.bmp matched the stored line, so its value stays 1 instead of being reset to 0.
        EXPECT_EQ(engine.scores().valueOf("7.w.bmp"), "1");
        for (int i = 0; i < size; ++i)
            ASSERT_EQ(lines[static_cast<std::size_t>(size - 1 - i)], names[i] + "=1") << size;
    }
}

// A name holding "=" or a line break cannot become a score line. A directory, a dangling symlink
// and a fifo with bitmap endings are still entered at 0 but never drawn.
TEST_F(StartUp, SkipsNamesWithAnEqualsSignAndNeverDrawsWhatIsNotAPicture) {
    folder.touch({"1.a.bmp", "2.b.bmp", "3.c.bmp", "4.d.bmp", "x=y.bmp", "two\nlines.bmp"});
    std::filesystem::create_directory(folder / "5.folder.bmp");
    std::filesystem::create_symlink(folder / "gone", folder / "6.dangling.bmp");
    ::mkfifo((folder / "7.fifo.bmp").c_str(), 0644);
    folder.write("scores.txt", "9.deleted.bmp=0\n");

    engine.FormCreate();

    for (const char* name : {"5.folder.bmp", "6.dangling.bmp", "7.fifo.bmp"})
        EXPECT_EQ(engine.scores().valueOf(name), "0") << name;
    EXPECT_EQ(engine.scores().indexOf("x=y.bmp"), -1);
    EXPECT_EQ(engine.scores().indexOf("two\nlines.bmp"), -1);
    // 8 = the score file's one line for a deleted file, the four regular bitmaps and the three
    // entries that are not regular files.
    EXPECT_EQ(engine.scores().count(), 8);
    const WorkingSet& inPlay = engine.composer().workingSet();
    ASSERT_EQ(inPlay.count(), 4);
    for (const char* name : {"1.a.bmp", "2.b.bmp", "3.c.bmp", "4.d.bmp"})
        EXPECT_TRUE(inPlay.contains(name)) << name;
}

// Score lines with other endings are drawn when a regular file of that name exists, matched
// regardless of case and kept in the store's spelling, such as "6.OWL.wmf" for 6.owl.wmf.
// 9.gone.ico has no file and 10.folder.wmf is a directory, so neither is drawn; 12.new.ico is in
// the folder but not in the file, and only bitmaps are entered.
TEST_F(StartUp, DrawsAnyLineWhoseNameIsAFileWhateverItsEndingAndEntersOnlyBitmaps) {
    folder.write("scores.txt", "5.cat.ico=0\r\n6.OWL.wmf=1\r\n7.x.png=0\r\n8.y.emf=2\r\n"
                               "9.gone.ico=0\r\n10.folder.wmf=0\r\n");
    folder.touch({"5.cat.ico", "6.owl.wmf", "7.x.png", "8.y.emf", "12.new.ico"});
    std::filesystem::create_directory(folder / "10.folder.wmf");

    engine.FormCreate();

    // 6 is the six lines of the file: no line is added.
    EXPECT_EQ(engine.scores().count(), 6); // nothing but bitmaps is entered
    const WorkingSet& inPlay = engine.composer().workingSet();
    ASSERT_EQ(inPlay.count(), 4);
    for (const char* name : {"5.cat.ico", "6.OWL.wmf", "7.x.png", "8.y.emf"})
        EXPECT_TRUE(inPlay.contains(name)) << name;
}

// Twenty icons, each named in scores.txt and none of them a bitmap, still make a full working set
// of 15.
TEST_F(StartUp, ADeckOfIconsNamedOnlyInTheScoreFileIsPlayed) {
    std::string lines;
    for (int i = 1; i <= 20; ++i) {
        const std::string name = std::to_string(i) + ".icon" + std::to_string(i) + ".ico";
        folder.touch({name});
        lines += name + "=0\r\n";
    }
    folder.write("scores.txt", lines);

    engine.FormCreate();

    EXPECT_EQ(engine.composer().workingSet().count(), 15);
    // The fake controls hold the path of the picture on show, which must be one of the icons.
    EXPECT_NE(controls.picture.find(".ico"), std::string::npos) << controls.picture;
}

// A directory at the score file's path cannot be opened as a file, so FormCreate throws before any
// name is entered.
TEST_F(StartUp, AScoreFileThatCannotBeOpenedStopsStartUp) {
    folder.touch({"1.a.bmp", "2.b.bmp", "3.c.bmp", "4.d.bmp"});
    std::filesystem::create_directory(folder / "scores.txt");

    EXPECT_THROW(engine.FormCreate(), QuizError);

    // The controls stay as designed: four visible "Button1" captions, no picture and no change
    // pending.
    EXPECT_EQ(engine.scores().count(), 0);
    EXPECT_EQ(controls.captions(), std::vector<std::string>(4, "Button1"));
    EXPECT_EQ(controls.visibility(), std::vector<bool>(4, true));
    EXPECT_TRUE(controls.picture.empty());
    EXPECT_EQ(engine.composer().pendingChange(), 0);

    // With no question composed, an answer meets an empty working set and says so plainly.
    for (const std::function<void()>& answer : std::initializer_list<std::function<void()>>{
             [&] { engine.Button5Click(); }, [&] { engine.Button1Click(controls.buttons[2]); }}) {
        // Both ways of answering, the Go button and a choice, must throw; FAIL marks the case
        // where no throw came.
        try {
            answer();
            FAIL();
        } catch (const QuizError& error) {
            EXPECT_STREQ(error.what(), "List index out of bounds (0)");
        }
    }
}

// Every stored name is upper case while the files are lower case. The path of the picture on show,
// with the folder and its separator (the +1) cut off, must be a name that exists in the folder, so
// the folder's spelling was used. No line is added: 4 in all.
TEST_F(StartUp, OpensAPictureByTheFoldersSpellingWhenTheStoreSpellsItOtherwise) {
    folder.write("scores.txt", "1.A.BMP=0\n2.B.BMP=0\n3.C.BMP=0\n4.D.BMP=0\n");
    folder.touch({"1.a.bmp", "2.b.bmp", "3.c.bmp", "4.d.bmp"});

    engine.FormCreate();

    const std::string shown = controls.picture.substr(folder.path().size() + 1);
    EXPECT_TRUE(folder.exists(shown)) << shown;
    EXPECT_EQ(engine.scores().count(), 4);
}

// Three bitmaps against a minimum of four.
TEST_F(StartUp, TooFewPicturesSaysHowManyWereFound) {
    folder.touch({"1.a.bmp", "2.b.bmp", "3.c.bmp"});
    try {
        engine.FormCreate();
        FAIL();
    } catch (const QuizError& error) {
        EXPECT_STREQ(error.what(),
                     "Too few pictures: found 3 in this folder, and the quiz needs at least 4");
    }
    // The quiz has ended: an answer is not judged, and says nothing more.
    EXPECT_TRUE(engine.composer().ended());
    controls.guess = "a";
    EXPECT_NO_THROW(engine.Button5Click());
    EXPECT_NO_THROW(engine.Button1Click(controls.buttons[0]));
    EXPECT_EQ(controls.guess, "");
    EXPECT_FALSE(folder.exists("scores.txt"));
}

} // namespace
} // namespace quorvals
