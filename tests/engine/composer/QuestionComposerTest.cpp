/*
 * Tests that build a quiz from "name=score" lines through QuizFixture, drive it with scripted
 * draws, and check the working set, the four option captions, the picture on show and what
 * NextQuestion records in "scores.txt". As the caption cases show, the draws are taken in a fixed
 * order. First come the draws that fill the working set, then one per option slot, with a repeat
 * drawn again. Last comes the draw that picks which slot holds the answer. Failures surface as
 * QuizError, or as SetAsideError, which carries every message and whether a question still got
 * composed.
 */
#include "QuizFixture.h"

#include <cstdio>
#include <set>

namespace quorvals {
namespace {

using test::QuizFixture;

class QuestionComposerTest : public QuizFixture {};

// Forty pictures with scores cycling 0, 1, 2. Over 300 questions the working set stays at 15
// distinct names. The four captions stay distinct and include the answer, every choice button
// starts hidden, the picture path matches the shown name, and a fresh question's pending change is
// 1.
TEST_F(QuestionComposerTest, EveryQuestionOffersFourDistinctEntriesWithTheAnswerAmongThem) {
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back(std::to_string(i) + ".word" + std::to_string(i) +
                        ".bmp=" + std::to_string(i % 3));
    startQuiz(lines);
    // Start-up writes "scores.txt" before any answer is given.
    EXPECT_FALSE(folder.read("scores.txt").empty());

    for (int question = 0; question < 300; ++question) {
        const WorkingSet& inPlay = composer().workingSet();
        ASSERT_EQ(inPlay.count(), 15);
        std::set<std::string> distinct;
        for (int i = 0; i < inPlay.count(); ++i)
            distinct.insert(inPlay.at(i));
        ASSERT_EQ(distinct.size(), 15u);

        const std::vector<std::string> captions = controls.captions();
        ASSERT_EQ(std::set<std::string>(captions.begin(), captions.end()).size(), 4u);
        ASSERT_NE(std::find(captions.begin(), captions.end(), answer()), captions.end());
        ASSERT_EQ(controls.visibility(), std::vector<bool>(4, false));
        ASSERT_EQ(controls.picture, folder / shownName());
        ASSERT_EQ(composer().pendingChange(), 1);
        // Passes -1, 0 and 1 in turn, so raised, unchanged and lowered scores are all recorded
        // along the way.
        composer().NextQuestion(question % 3 - 1);
    }
}

TEST_F(QuestionComposerTest, TheFirstQuestionRecordsNothing) {
    // inOrder(2) takes the first four pictures as options and puts the answer in slot 2, so Tag
    // reads 2 and the file still matches the store as loaded.
    startQuiz(fifteenPictures(0), inOrder(2));
    EXPECT_EQ(folder.read("scores.txt"), storeBytes());
    EXPECT_EQ(composer().Tag(), 2);
    EXPECT_EQ(controls.captions(), (std::vector<std::string>{"a00", "a01", "a02", "a03"}));
}

// p02 starts at 2, and a change of 1 takes it to 3. The new score is saved at once as a CR LF
// line, p02 leaves the working set, and the sixteenth line takes its place.
TEST_F(QuestionComposerTest, RecordsClampsSavesAndRetiresLearnedPictures) {
    std::vector<std::string> lines = fifteenPictures(0);
    lines[2] = "p02.a02.bmp=2";
    lines.push_back("spare.s.bmp=0");
    startQuiz(lines, inOrder(2));
    ASSERT_EQ(shownName(), "p02.a02.bmp");

    composer().NextQuestion(1);

    EXPECT_EQ(engine->scores().valueOf("p02.a02.bmp"), "3");
    EXPECT_EQ(folder.read("scores.txt"), storeBytes());
    EXPECT_NE(folder.read("scores.txt").find("p02.a02.bmp=3\r\n"), std::string::npos);
    EXPECT_TRUE(composer().workingSet().contains("spare.s.bmp"));
    EXPECT_FALSE(composer().workingSet().contains("p02.a02.bmp"));

    const std::string shown = shownName();
    // Every picture here starts at 0, so a change of -1 clamps at 0 instead of going negative.
    composer().NextQuestion(-1);
    EXPECT_EQ(engine->scores().valueOf(shown), "0");
}

TEST_F(QuestionComposerTest, ReadmitsALearnedPictureOnlyWhenItsOneInFiveDrawComesUp) {
    std::vector<std::string> lines = fifteenPictures(0);
    lines[14] = "p14.a14.bmp=7";
    // Fill positions 0 to 13, then draw position 14 twice: rejected on 3, taken on 0.
    std::deque<int> draws;
    for (int i = 0; i < 14; ++i)
        draws.push_back(i);
    for (int d : {14, 3, 3, 14, 0})
        draws.push_back(d);
    startQuiz(lines, draws);

    EXPECT_EQ(composer().workingSet().at(14), "p14.a14.bmp");
    // A re-admitted picture's score is set to 2 in memory, but the file is not rewritten until
    // that picture is answered.
    EXPECT_EQ(engine->scores().valueOf("p14.a14.bmp"), "2");
    EXPECT_EQ(folder.read("scores.txt").find("p14.a14.bmp=2"), std::string::npos) << "not saved";
}

// Draws 100000 values below 5 and expects each count within 600 of the even share of 20000.
TEST(SeededRandom, DrawsEveryValueEquallyOften) {
    SeededRandom random(99);
    std::vector<int> counts(5);
    for (int i = 0; i < 100000; ++i)
        ++counts.at(random.draw(5));
    for (int count : counts)
        EXPECT_NEAR(count, 20000, 600);
}

TEST_F(QuestionComposerTest, FillsWithEveryPictureWhenThereAreFewerThanFifteen) {
    startQuiz({"1.a.bmp=0", "2.b.bmp=5", "3.c.bmp=0", "4.d.bmp=1", "5.e.bmp=0"});
    EXPECT_EQ(composer().workingSet().count(), 5);
    // With fewer than fifteen lines, all five come into play, and a score of 5 drops to 2, the
    // same value a re-admitted picture gets.
    EXPECT_EQ(engine->scores().valueOf("2.b.bmp"), "2");
}

TEST_F(QuestionComposerTest, StopsAtAScoreThatIsNotANumber) {
    try {
        // A score that is not an integer aborts start-up with a QuizError naming the offending
        // text.
        startQuiz({"1.a.bmp=0", "2.b.bmp=lots", "3.c.bmp=0", "4.d.bmp=1"});
        FAIL();
    } catch (const QuizError& error) {
        EXPECT_STREQ(error.what(), "'lots' is not a valid integer value");
    }
}

TEST_F(QuestionComposerTest, AFailedSaveTakesTheScoreBackAndKeepsTheQuestionOnShow) {
    SystemCalls calls = SystemCalls::real();
    // Only rename fails, with EROFS, so the new file's contents are written but never replace
    // "scores.txt".
    calls.rename = [](int, const char*, int, const char*) {
        errno = EROFS;
        return -1;
    };
    startQuiz(fifteenPictures(1), inOrder(1), calls);
    const std::string before = folder.read("scores.txt");
    const auto captions = controls.captions();
    const std::string picture = controls.picture;
    const int tag = composer().Tag();

    EXPECT_THROW(composer().NextQuestion(1), QuizError);

    // The score, the file, the tag, the captions and the picture all stay as they were before the
    // failed NextQuestion.
    EXPECT_EQ(engine->scores().valueOf("p01.a01.bmp"), "1");
    EXPECT_EQ(folder.read("scores.txt"), before);
    EXPECT_EQ(composer().Tag(), tag);
    EXPECT_EQ(controls.captions(), captions);
    EXPECT_EQ(controls.picture, picture);
}

TEST_F(QuestionComposerTest, SetsAsideWhatFailsWhileComposingAndReportsEachFailure) {
    // A score that is not a number, then a picture that is not a bitmap, met composing one
    // question: both are set aside, and the question on show is one that loaded.
    folder.write("6.f.bmp", "");
    // With readFiles set, the controls open each picture, so the zero-byte file fails as a bitmap.
    controls.readFiles = true;
    std::deque<int> draws = {4, 0, 1, 2, 3, 5}; // line 4 fails; the working set is then complete
    for (int d : {4, 0, 1, 2, 0})               // options: the zero-byte picture is the answer
        draws.push_back(d);
    for (int d : {0, 1, 2, 3, 1}) // composed again without it
        draws.push_back(d);
    try {
        startQuiz({"1.a.bmp=0", "2.b.bmp=0", "3.c.bmp=0", "4.d.bmp=0", "5.e.bmp=abc", "6.f.bmp=0"},
                  draws);
        FAIL();
    } catch (const SetAsideError& error) {
        EXPECT_EQ(error.messages(), (std::vector<std::string>{"'abc' is not a valid integer value",
                                                              "Bitmap image is not valid"}));
        EXPECT_TRUE(error.questionComposed());
    }
    // Two of six lines are set aside, which leaves four, still enough for one question.
    EXPECT_EQ(composer().workingSet().count(), 4);
    EXPECT_EQ(shownName(), "2.b.bmp");
    EXPECT_EQ(controls.picture, folder / "2.b.bmp");
    EXPECT_EQ(controls.captions(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(composer().pendingChange(), 1);

    // Neither comes back; the next question brings no error, and their lines stay as they were.
    for (int question = 0; question < 50; ++question) {
        // Alternating changes of 0 and 1 over fifty questions; each time the shown picture must be
        // one that loaded.
        composer().NextQuestion(question % 2);
        ASSERT_EQ(controls.picture, folder / shownName());
    }
    // The set-aside lines stay in the saved file exactly as read, in their original order.
    EXPECT_NE(folder.read("scores.txt").find("5.e.bmp=abc\r\n6.f.bmp=0\r\n"), std::string::npos);
}

TEST_F(QuestionComposerTest, TooFewPicturesLeftAfterAFailureEndTheQuizAsAtStartUp) {
    const std::vector<std::string> deck = {"1.a.bmp=0", "2.b.bmp=0", "3.c.bmp=0", "4.d.bmp=0"};
    const std::string tooFew =
        "Too few pictures: found 3 in this folder, and the quiz needs at least 4";
    controls.readFiles = true;
    // Checks the ended state: every button captioned "Button1" and shown, no picture, pending
    // change 0 and an empty working set. Typing still clears the box but judges and saves nothing.
    // Choosing leaves the box alone and never turns red.
    const auto expectEnded = [&] {
        EXPECT_TRUE(composer().ended());
        EXPECT_EQ(controls.captions(), std::vector<std::string>(4, "Button1"));
        EXPECT_EQ(controls.visibility(), std::vector<bool>(4, true));
        EXPECT_EQ(controls.picture, "");
        EXPECT_EQ(composer().pendingChange(), 0);
        EXPECT_TRUE(composer().workingSet().isEmpty());
        // Answers meet no question: nothing is judged, reported or saved, and the box empties.
        const std::string before = folder.read("scores.txt");
        controls.guess = "a";
        EXPECT_NO_THROW(engine->Button5Click());
        EXPECT_EQ(controls.guess, "");
        controls.guess = "b";
        EXPECT_NO_THROW(engine->Button1Click(controls.buttons[0]));
        EXPECT_EQ(controls.guess, "b");
        EXPECT_FALSE(controls.red);
        EXPECT_EQ(folder.read("scores.txt"), before);
    };
    {
        SCOPED_TRACE("at start-up");
        // A zero-byte 4.d.bmp is rejected as a bitmap, which leaves three pictures. Start-up then
        // reports both errors, and no question is composed.
        folder.write("4.d.bmp", "");
        try {
            startQuiz(deck, {0, 1, 2, 3, 0, 1, 2, 3, 3});
            FAIL();
        } catch (const SetAsideError& error) {
            EXPECT_EQ(error.messages(),
                      (std::vector<std::string>{"Bitmap image is not valid", tooFew}));
            EXPECT_FALSE(error.questionComposed());
        }
        expectEnded();
    }
    {
        SCOPED_TRACE("while playing: the window goes back to its designed state");
        // Start-up succeeds here because this time 4.d.bmp holds bytes. The file is then deleted
        // before the next question is composed.
        folder.write("4.d.bmp", "BM");
        startQuiz(deck, {0, 1, 2, 3, 0, 1, 2, 3, 0, 0, 1, 2, 3, 3});
        std::remove((folder / "4.d.bmp").c_str());
        controls.guess = "x";
        // A wrong typed answer shows the choices; typing "a", the answer in slot 0, is then taken
        // and saved.
        engine->Button5Click();
        controls.guess = "a";
        try {
            // Composing the next question draws slot 3, the deleted 4.d.bmp. Opening it fails, too
            // few pictures remain, and the quiz ends.
            engine->Button5Click();
            FAIL();
        } catch (const SetAsideError& error) {
            EXPECT_EQ(error.messages(),
                      (std::vector<std::string>{"Cannot open file \"" + folder / "4.d.bmp" +
                                                    "\". No such file or directory",
                                                tooFew}));
            EXPECT_FALSE(error.questionComposed());
        }
        EXPECT_EQ(controls.guess, "") << "the answer was taken";
        EXPECT_NE(folder.read("scores.txt").find("1.a.bmp=0\r\n"), std::string::npos);
        expectEnded();
    }
}

// Each case appends its option draws to the 15 fill draws, and a repeat is drawn again for the
// same slot. Take {4, 5, 4, 6, 5, 7}: it gives a04 and a05, skips the repeated 4 in favour of 6,
// and skips the repeated 5 in favour of 7. The final draw of 2 makes slot 2 the answer.
TEST_F(QuestionComposerTest, CaptionsFollowTheOptionDrawsAndARepeatIsDrawnAgainForItsSlot) {
    const struct {
        std::vector<int> optionDraws;
        std::vector<std::string> captions;
    } cases[] = {
        {{7, 2, 9, 0}, {"a07", "a02", "a09", "a00"}},
        {{4, 5, 4, 6, 5, 7}, {"a04", "a05", "a06", "a07"}},
        {{3, 3, 3, 8, 1, 8, 1, 2}, {"a03", "a08", "a01", "a02"}},
    };
    for (const auto& c : cases) {
        std::deque<int> draws = inOrder(0);
        // Keeps only the fifteen draws that fill the working set.
        draws.erase(draws.begin() + 15, draws.end());
        draws.insert(draws.end(), c.optionDraws.begin(), c.optionDraws.end());
        draws.push_back(2);
        startQuiz(fifteenPictures(0), draws);
        EXPECT_EQ(controls.captions(), c.captions);
        EXPECT_EQ(answer(), c.captions[2]);
    }
}

TEST_F(QuestionComposerTest, RetiringChecksEveryPictureInPlay) {
    // "Q.Q.BMP" comes into play by its own line at 0, but its score is its first line's, 3.
    std::vector<std::string> lines = {"q.q.bmp=3"};
    for (int i = 1; i < 15; ++i)
        lines.push_back(fifteenPictures(0)[i]);
    lines.push_back("Q.Q.BMP=0");
    lines.push_back("spare.s.bmp=0");
    std::deque<int> draws = {15};
    for (int i = 1; i < 15; ++i)
        draws.push_back(i);
    for (int d : {0, 1, 2, 3, 1, 16})
        draws.push_back(d);
    startQuiz(lines, draws);
    ASSERT_TRUE(composer().workingSet().contains("q.q.bmp"));
    ASSERT_EQ(shownName(), "p01.a01.bmp");

    // Recording p01's answer also runs the retirement check over every entry in play. That retires
    // the entry whose first line scores 3, and the next draw of 16 brings in the spare.
    composer().NextQuestion(0);
    EXPECT_FALSE(composer().workingSet().contains("q.q.bmp"));
    EXPECT_TRUE(composer().workingSet().contains("spare.s.bmp"));
}

TEST_F(QuestionComposerTest, EachLineOfANameIsDrawnAsItself) {
    {
        SCOPED_TRACE("a name in play is drawn again, without the 1-in-5 draw");
        std::vector<std::string> lines = fifteenPictures(0);
        // A second spelling of p00 is added as its own line, 15, with a score of 9.
        lines.push_back("P00.A00.BMP=9");
        std::deque<int> draws = {0, 15};
        for (int i = 1; i < 15; ++i)
            draws.push_back(i);
        for (int d : {0, 1, 2, 3, 0})
            draws.push_back(d);
        startQuiz(lines, draws);
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(composer().workingSet().at(i), fifteenPictures(0)[i].substr(0, 11));
        EXPECT_EQ(engine->scores().lineAt(15), "P00.A00.BMP=9");
    }
    {
        SCOPED_TRACE("re-admission writes at the drawn line, not at the name's first");
        std::vector<std::string> lines = fifteenPictures(0);
        lines[14] = "l.l.bmp=4";
        lines.push_back("L.L.BMP=7");
        std::deque<int> draws;
        for (int i = 0; i < 14; ++i)
            draws.push_back(i);
        for (int d : {15, 0, 0, 1, 2, 3, 0})
            draws.push_back(d);
        startQuiz(lines, draws);
        EXPECT_EQ(composer().workingSet().at(14), "L.L.BMP");
        EXPECT_EQ(engine->scores().lineAt(14), "l.l.bmp=4");
        EXPECT_EQ(engine->scores().lineAt(15), "L.L.BMP=2");
    }
}

TEST_F(QuestionComposerTest, ARecordedScoreIsWrittenBackAsPlainDecimal) {
    const struct {
        const char* value;
        int change;
        const char* written;
    } cases[] = {{" +2", 0, "2"}, {"$2", 0, "2"}, {"0x1", 1, "2"}, {" -5", 0, "0"}};
    for (const auto& c : cases) {
        std::vector<std::string> lines = fifteenPictures(0);
        lines[1] = std::string("p01.a01.bmp=") + c.value;
        startQuiz(lines, inOrder(1));
        composer().NextQuestion(c.change);
        const std::string line = std::string("p01.a01.bmp=") + c.written;
        EXPECT_EQ(engine->scores().lineAt(1), line) << c.value;
        EXPECT_NE(folder.read("scores.txt").find(line + "\r\n"), std::string::npos) << c.value;
    }
}

TEST_F(QuestionComposerTest, AScoreAtTheLimitSaturates) {
    // The first line, spelled otherwise, holds the score; the second is what gets drawn.
    startQuiz({"A.X.BMP=2147483647", "a.x.bmp=0", "b.b.bmp=0", "c.c.bmp=0", "d.d.bmp=0"},
              {1, 2, 3, 4, 0, 1, 2, 3, 0});
    ASSERT_EQ(shownName(), "a.x.bmp");
    composer().NextQuestion(1);
    EXPECT_EQ(engine->scores().lineAt(0), "a.x.bmp=2147483647");
}

TEST(AnswerOf, TakesTheTextBetweenTheFirstAndSecondFullStop) {
    // Takes the text after the first full stop, up to the next one. With a single stop, that is
    // everything after it; with none, the whole name. Two adjacent stops give "". The bytes are
    // copied, not decoded.
    const std::pair<const char*, const char*> cases[] = {
        {"12.water.bmp", "water"}, {"water.bmp", "bmp"},
        {"a.b.c.bmp", "b"},        {"7..bmp", ""},
        {".bmp", "bmp"},           {"1.\xe6\xb0\xb4.bmp", "\xe6\xb0\xb4"},
        {"noending", "noending"},
    };
    for (const auto& [name, answer] : cases)
        EXPECT_EQ(answerTextOf(name), answer) << name;
}

TEST_F(QuestionComposerTest, AnswerOfReadsTheWorkingSetEntry) {
    startQuiz({"1.one.bmp=0", "2.two.bmp=0", "3.three.bmp=0", "4.four.bmp=0"},
              {2, 0, 1, 3, 0, 1, 2, 3, 0});
    // AnswerOf indexes the working set: the draws 2, 0, 1, 3 put "3.three.bmp" at position 0 and
    // "4.four.bmp" at position 3.
    EXPECT_EQ(composer().AnswerOf(0), "three");
    EXPECT_EQ(composer().AnswerOf(3), "four");
}

} // namespace
} // namespace quorvals
