/*
 * Tests how typed answers (Button5Click with controls.guess) and choice clicks (Button1Click) move
 * a question through its phases. Each phase sets which choice buttons show, the pending change,
 * and the score finally saved. A table of transitions replays the events that reach a phase, fires
 * one more, and checks the outcome. Further cases cover how typed text is compared, a failed save,
 * and a full game in which every answer is saved in turn. With every score starting at 1, a
 * first-time right answer records 2, and each wrong step lowers the pending change toward -1.
 */
#include "IntegerText.h"
#include "QuizFixture.h"

namespace quorvals {
namespace {

using test::QuizFixture;

// Right and wrong versions of the two ways to answer: typing in the box or clicking a choice
// button.
enum class Event { TypeRight, TypeWrong, ChooseRight, ChooseWrong };
using Shown = std::vector<bool>;
const Shown kNone(4, false), kAll(4, true);

struct Transition {
    const char* name;
    int answerSlot;            // which choice button carries the answer
    std::vector<Event> before; // the events that reach the phase the row starts from
    Event event;
    // Which buttons are visible only matters when recorded is nullptr; otherwise a new question
    // has replaced this one.
    Shown shown;          // choice buttons showing afterwards (for the same question)
    int pending;          // pending change afterwards (for the same question)
    const char* recorded; // the score saved for the picture, or nullptr if still on show
};

// Lets gtest print a row by its name instead of by its bytes.
void PrintTo(const Transition& t, std::ostream* out) {
    *out << t.name;
}

class AnswerEvaluationTest : public QuizFixture, public testing::WithParamInterface<Transition> {
protected:
    void fire(Event event) {
        const int answerSlot = GetParam().answerSlot;
        switch (event) {
        case Event::TypeRight:
            controls.guess = answer();
            engine->Button5Click();
            break;
        case Event::TypeWrong:
            controls.guess = "wrong";
            engine->Button5Click();
            break;
        case Event::ChooseRight:
            engine->Button1Click(controls.buttons[answerSlot]);
            break;
        case Event::ChooseWrong:
            // Clicks the button after the answer's, wrapping from slot 3 to slot 0, so it never
            // carries the answer.
            engine->Button1Click(controls.buttons[(answerSlot + 1) % 4]);
            break;
        }
    }
};

TEST_P(AnswerEvaluationTest, FollowsTheTransitionTable) {
    const Transition& row = GetParam();
    // fifteenPictures(1) gives every picture a score of 1, and inOrder puts the answer in the
    // row's slot.
    startQuiz(fifteenPictures(1), inOrder(row.answerSlot));
    const std::string shown = shownName();
    for (Event event : row.before)
        fire(event);
    // Cleared so the red check sees only the row's own event, not a wrong choice among the setup
    // events.
    controls.red = false;
    fire(row.event);

    if (row.recorded) {
        // The saved value is 1 plus the pending change at the right answer. That is 2 for an open
        // question, 1 after one wrong typing and 0 after further wrongs.
        EXPECT_EQ(engine->scores().valueOf(shown), row.recorded);
        EXPECT_NE(folder.read("scores.txt").find(shown + "=" + row.recorded + "\r\n"),
                  std::string::npos);
        // A recorded answer moves straight on to a new question: all choices hidden and a fresh
        // pending change of 1.
        EXPECT_EQ(controls.visibility(), kNone);
        EXPECT_EQ(composer().pendingChange(), 1);
    } else {
        EXPECT_EQ(shownName(), shown);
        EXPECT_EQ(controls.visibility(), row.shown);
        EXPECT_EQ(composer().pendingChange(), row.pending);
        EXPECT_EQ(engine->scores().valueOf(shown), "1");
    }
    // Only a wrong choice turns the form red.
    EXPECT_EQ(controls.red, row.event == Event::ChooseWrong);
    if (row.event == Event::TypeRight || row.event == Event::TypeWrong) {
        // Any typed answer clears the box, right or wrong.
        EXPECT_EQ(controls.guess, "");
    }
}

using enum Event;
// Narrowing leaves only the answer's button, slot 2 or slot 0 depending on the row.
const Shown kOnlyThird = {false, false, true, false}, kOnlyFirst = {true, false, false, false};

INSTANTIATE_TEST_SUITE_P(
    Table, AnswerEvaluationTest,
    testing::Values(
        Transition{"OpenTypedRight", 2, {}, TypeRight, {}, 0, "2"},
        Transition{"OpenTypedWrong", 2, {}, TypeWrong, kAll, 0, nullptr},
        Transition{"ChoicesTypedRight", 2, {TypeWrong}, TypeRight, {}, 0, "1"},
        Transition{"ChoicesChosenRight", 2, {TypeWrong}, ChooseRight, {}, 0, "1"},
        Transition{"ChoicesChosenWrong", 2, {TypeWrong}, ChooseWrong, kAll, -1, nullptr},
        Transition{"ChoicesTypedWrong", 2, {TypeWrong}, TypeWrong, kOnlyThird, -1, nullptr},
        Transition{"WrongChoiceThenRight", 2, {TypeWrong, ChooseWrong}, ChooseRight, {}, 0, "0"},
        Transition{"NarrowedTypedRight", 2, {TypeWrong, TypeWrong}, TypeRight, {}, 0, "0"},
        Transition{"NarrowedChosenRight", 2, {TypeWrong, TypeWrong}, ChooseRight, {}, 0, "0"},
        Transition{"NarrowedTypedWrongOnButton1",
                   0,
                   {TypeWrong, TypeWrong},
                   TypeWrong,
                   kOnlyFirst,
                   -1,
                   nullptr},
        Transition{
            "NarrowedTypedWrongElsewhere", 2, {TypeWrong, TypeWrong}, TypeWrong, kAll, 0, nullptr}),
    [](const testing::TestParamInfo<Transition>& info) { return info.param.name; });

class AnswerCases : public QuizFixture {};

TEST_F(AnswerCases, OnlyTheExactBytesAreRight) {
    startQuiz(fifteenPictures(0), inOrder(1));
    for (const std::string& guess :
         {std::string("A01"), std::string("a01 "), std::string(" a01"), std::string("")}) {
        // Button 0 is hidden before each guess, so a wrong answer must show it again. That
        // reappearance is how the test tells wrong from right.
        controls.buttons[0].setVisible(false);
        controls.guess = guess;
        engine->Button5Click();
        EXPECT_TRUE(controls.buttons[0].isVisible()) << "'" << guess << "' was taken as right";
    }
}

TEST_F(AnswerCases, TypedTextMatchesInComposedFormAndNamesNotInUtf8AsWindows1252) {
    // The same é written as one code point and as e plus a combining accent.
    const std::string composed = "caf\xc3\xa9", decomposed = "cafe\xcc\x81";
    const struct {
        std::string answer, typed;
        bool right;
    } cases[] = {
        {decomposed, composed, true},
        {composed, decomposed, true},
        {"\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab", "\xed\x95\x9c", true}, // Hangul jamo, syllable
        {decomposed, "CAF\xc3\x89", false},
        {decomposed, composed + " ", false},
        {"\xef\xac\x81", "fi", false}, // a compatibility form is another text
        {"\xff\xfe", "\xff\xfe", true},
        {"caf\xe9", composed, true},                            // not UTF-8: Windows-1252
        {"\x80\x9f\x81", "\xe2\x82\xac\xc5\xb8\xc2\x81", true}, // its own letters; a gap is C1
        {"\xff\xfe", "\xef\xbf\xbd\xef\xbf\xbd", false},        // never replacement characters
        {"e\xcc\x81\xff", "\xc3\xa9\xff", false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = fifteenPictures(0);
        lines[1] = "p01." + c.answer + ".bmp=0";
        startQuiz(lines, inOrder(1));
        ASSERT_EQ(answer(), c.answer);
        controls.guess = c.typed;
        engine->Button5Click();
        // Dropping the final two characters "=0" leaves the picture name. A right answer records
        // 1; a wrong one keeps the question, so the score stays 0.
        EXPECT_EQ(engine->scores().valueOf(lines[1].substr(0, lines[1].size() - 2)),
                  c.right ? "1" : "0")
            << testing::PrintToString(c.typed);
        EXPECT_EQ(controls.buttons[0].isVisible(), !c.right) << testing::PrintToString(c.typed);
    }
}

TEST_F(AnswerCases, AnAnswerTakenDespiteAFailureClearsTheBoxForTheNextQuestion) {
    folder.write("p14.a14.bmp", "");
    controls.readFiles = true;
    // The fill and option draws put p01's answer in slot 1; the extra draws compose the question
    // that follows.
    std::deque<int> draws = inOrder(1);
    for (int d : {14, 2, 3, 4, 0}) // the next answer is the zero-byte picture
        draws.push_back(d);
    startQuiz(fifteenPictures(0), draws);
    controls.guess = "a01";
    // The right answer is saved before composing the next question fails on the zero-byte picture.
    // The box is cleared, and a picture that loaded is on show.
    EXPECT_THROW(engine->Button5Click(), SetAsideError);
    EXPECT_EQ(controls.guess, "");
    EXPECT_EQ(engine->scores().valueOf("p01.a01.bmp"), "1");
    EXPECT_EQ(controls.picture, folder / shownName());
}

TEST_F(AnswerCases, AnEmptyAnswerTextTakesAnEmptyBox) {
    std::vector<std::string> lines = fifteenPictures(0);
    lines[1] = "p01..bmp=0";
    startQuiz(lines, inOrder(1));
    ASSERT_EQ(answer(), "");
    controls.guess = "";
    engine->Button5Click();
    // An empty guess matches an empty answer text, so the score rises from 0 to 1.
    EXPECT_EQ(engine->scores().valueOf("p01..bmp"), "1");
}

// The same answer in the same bytes, or the same text in two normalisation forms: choices and
// narrowing compare as typed answers do.
TEST_F(AnswerCases, TwoOptionsWithTheSameAnswerAreBothRightAndBothStayAfterNarrowing) {
    const std::pair<std::string, std::string> cases[] = {{"same", "same"},
                                                         {"caf\xc3\xa9", "cafe\xcc\x81"}};
    for (const auto& [shown, other] : cases) {
        SCOPED_TRACE(other);
        std::vector<std::string> lines = fifteenPictures(1);
        lines[0] = "p00." + shown + ".bmp=1";
        lines[3] = "p03." + other + ".bmp=1";
        startQuiz(lines, inOrder(0));
        controls.guess = "x";
        // Both typed answers are wrong, which leaves two presses against the same wrong text.
        engine->Button5Click();
        engine->Button5Click();
        // Narrowing keeps both buttons whose text matches the answer, slots 0 and 3.
        EXPECT_EQ(controls.visibility(), (Shown{true, false, false, true}));

        engine->Button1Click(controls.buttons[3]);
        EXPECT_FALSE(controls.red);
        // Choosing the twin counts as right. Two wrong typings bring the pending change to -1, so
        // 1 becomes 0.
        EXPECT_EQ(engine->scores().valueOf("p00." + shown + ".bmp"), "0");
    }
}

TEST_F(AnswerCases, AWrongChoiceLeavesButtonsAndAnswerBoxAlone) {
    startQuiz(fifteenPictures(0), inOrder(1));
    controls.guess = "x";
    engine->Button5Click();
    controls.guess = "half typed";
    engine->Button1Click(controls.buttons[0]);
    EXPECT_EQ(controls.visibility(), kAll);
    // The half-typed text survives a wrong choice, and every choice stays shown.
    EXPECT_EQ(controls.guess, "half typed");
    EXPECT_TRUE(controls.red);
}

TEST_F(AnswerCases, AFailedSaveKeepsTheTypedTextAndTheQuestion) {
    SystemCalls calls = SystemCalls::real();
    // fsync fails with ENOSPC, so the save fails before the file is replaced.
    calls.fsync = [](int) {
        errno = ENOSPC;
        return -1;
    };
    startQuiz(fifteenPictures(0), inOrder(1), calls);
    const std::string picture = controls.picture;
    controls.guess = answer();
    EXPECT_THROW(engine->Button5Click(), QuizError);
    // The typed text stays in the box, so the same answer can be given again.
    EXPECT_EQ(controls.guess, "a01");
    EXPECT_EQ(controls.picture, picture);
    EXPECT_EQ(shownName(), "p01.a01.bmp");
}

TEST_F(AnswerCases, AWholeGameSavesEachAnswerAsItGoes) {
    std::vector<std::string> lines;
    for (int i = 0; i < 20; ++i)
        lines.push_back(std::to_string(i) + ".w" + std::to_string(i) +
                        ".bmp=" + std::to_string(i % 4));
    // Twenty pictures with scores cycling 0 to 3, drawn by the fixture's default draws.
    startQuiz(lines);

    // Each round: the events, and the change the question must record.
    const std::vector<std::pair<std::vector<Event>, int>> rounds = {
        {{TypeRight}, 1},
        {{TypeWrong, TypeRight}, 0},
        {{TypeWrong, TypeWrong, TypeRight}, -1},
        {{TypeWrong, ChooseWrong, ChooseRight}, -1},
        {{TypeWrong, ChooseRight}, 0},
    };
    for (int round = 0; round < 40; ++round) {
        const auto& [events, change] = rounds[round % rounds.size()];
        const std::string shown = shownName();
        // The score before the round, parsed the same way the store parses it, so the expected
        // value is before + change clamped at 0.
        const int before = textToInteger(engine->scores().valueOf(shown));
        for (Event event : events) {
            const std::string answerText = answer();
            if (event == TypeRight || event == TypeWrong) {
                // Appending "?" guarantees the wrong guess never equals the answer.
                controls.guess = event == TypeRight ? answerText : answerText + "?";
                engine->Button5Click();
            } else {
                for (test::FakeButton& button : controls.buttons)
                    if ((button.caption() == answerText) == (event == ChooseRight)) {
                        engine->Button1Click(button);
                        break;
                    }
            }
        }
        const std::string saved = folder.read("scores.txt");
        const std::string expected = shown + "=" + std::to_string(std::max(0, before + change));
        EXPECT_NE(saved.find(expected + "\r\n"), std::string::npos) << "round " << round;
        // The file keeps exactly twenty newline-ended lines after every save.
        ASSERT_EQ(static_cast<int>(std::count(saved.begin(), saved.end(), '\n')), 20);
    }
}

} // namespace
} // namespace quorvals
