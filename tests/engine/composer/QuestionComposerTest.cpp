#include "QuizFixture.h"

#include <set>

namespace quorvals {
namespace {

using test::QuizFixture;

class QuestionComposerTest : public QuizFixture {};

TEST_F(QuestionComposerTest, EveryQuestionOffersFourDistinctEntriesWithTheAnswerAmongThem) {
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back(std::to_string(i) + ".word" + std::to_string(i) +
                        ".bmp=" + std::to_string(i % 3));
    startQuiz(lines);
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
        composer().NextQuestion(question % 3 - 1);
    }
}

TEST_F(QuestionComposerTest, TheFirstQuestionRecordsNothing) {
    startQuiz(fifteenPictures(0), inOrder(2));
    EXPECT_EQ(folder.read("scores.txt"), storeBytes());
    EXPECT_EQ(composer().Tag(), 2);
    EXPECT_EQ(controls.captions(), (std::vector<std::string>{"a00", "a01", "a02", "a03"}));
}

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
    EXPECT_EQ(engine->scores().valueOf("p14.a14.bmp"), "2");
    EXPECT_EQ(folder.read("scores.txt").find("p14.a14.bmp=2"), std::string::npos) << "not saved";
}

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
    EXPECT_EQ(engine->scores().valueOf("2.b.bmp"), "2");
}

TEST_F(QuestionComposerTest, StopsAtAScoreThatIsNotANumber) {
    try {
        startQuiz({"1.a.bmp=0", "2.b.bmp=lots", "3.c.bmp=0", "4.d.bmp=1"});
        FAIL();
    } catch (const QuizError& error) {
        EXPECT_STREQ(error.what(), "'lots' is not a valid integer value");
    }
}

TEST_F(QuestionComposerTest, AFailedSaveTakesTheScoreBackAndKeepsTheQuestionOnShow) {
    SystemCalls calls = SystemCalls::real();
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

    EXPECT_EQ(engine->scores().valueOf("p01.a01.bmp"), "1");
    EXPECT_EQ(folder.read("scores.txt"), before);
    EXPECT_EQ(composer().Tag(), tag);
    EXPECT_EQ(controls.captions(), captions);
    EXPECT_EQ(controls.picture, picture);
}

TEST_F(QuestionComposerTest, APictureThatFailsToLoadLeavesThePictureCaptionsAndPendingChange) {
    startQuiz(fifteenPictures(1), inOrder(1));
    const auto captions = controls.captions();
    const std::string picture = controls.picture;
    controls.buttons[0].setVisible(true);
    composer().setPendingChange(0);
    controls.failLoad = true;

    std::deque<int> nextDraws = {4, 5, 6, 7, 3};
    *random = test::ScriptedRandom(nextDraws);
    EXPECT_THROW(composer().NextQuestion(0), QuizError);

    EXPECT_EQ(composer().Tag(), 7);
    EXPECT_EQ(controls.picture, picture);
    EXPECT_EQ(controls.captions(), captions);
    EXPECT_TRUE(controls.buttons[0].isVisible());
    EXPECT_EQ(composer().pendingChange(), 0);
    EXPECT_EQ(folder.read("scores.txt"), storeBytes()) << "the result was saved";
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
    EXPECT_EQ(composer().AnswerOf(0), "three");
    EXPECT_EQ(composer().AnswerOf(3), "four");
}

} // namespace
} // namespace quorvals
