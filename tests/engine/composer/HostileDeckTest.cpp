/*
 * Plays a quiz engine through a deck of good pictures at score 2 plus one spoiled entry, answering
 * every question rightly, for each of 32 seeds. After every event it checks that the question
 * asked is the picture on show: 15 pictures in play, the answer among the captions and the four
 * markers hidden. The spoiled picture must raise its QuizError exactly once, with the deck's
 * message. Once set aside it must never return to play, and its line must stay in the saved
 * scores.txt.
 */
#include "FakeControls.h"
#include "QuizEngine.h"
#include "RandomSource.h"
#include "TempFolder.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace quorvals {
namespace {

using test::FakeControls;
using test::TempFolder;

// A deck of good pictures at score 2, so that every right answer retires one and draws another,
// and one spoiled picture among them.
struct HostileDeck {
    // Names the test instance, and is all that PrintTo prints.
    const char* name;
    // The deck gets files 0.w0.bmp up to one below this count, each at score 2.
    int goodPictures;
    std::string spoiledLine;                 // its line in "scores.txt"
    std::optional<std::string> spoiledBytes; // its file's bytes; none: deleted while playing
    std::string error;                       // what meeting it reports; "%s" stands for the folder
};

void PrintTo(const HostileDeck& deck, std::ostream* out) {
    *out << deck.name;
}

class HostileDeckTest : public testing::TestWithParam<HostileDeck> {
protected:
    // One seeded run: plays right answers until the spoiled picture has been met, then on.
    void play(unsigned seed) {
        const HostileDeck& deck = GetParam();
        TempFolder folder;
        std::string scores;
        for (int i = 0; i < deck.goodPictures; ++i) {
            const std::string name = std::to_string(i) + ".w" + std::to_string(i) + ".bmp";
            folder.touch({name});
            scores += name + "=2\r\n";
        }
        // The file name is the line up to "="; with no "=", find gives npos and the whole line is
        // taken.
        const std::string spoiled = deck.spoiledLine.substr(0, deck.spoiledLine.find('='));
        scores += deck.spoiledLine + "\r\n";
        folder.write("scores.txt", scores);
        // A deck without bytes still gets a file holding "BM", so FormCreate finds it; the file is
        // removed right after.
        folder.write(spoiled, deck.spoiledBytes.value_or("BM"));
        std::string error = deck.error;
        if (const std::size_t at = error.find("%s"); at != std::string::npos)
            error.replace(at, 2, folder.path());

        FakeControls controls;
        controls.readFiles = true;
        SeededRandom random(seed);
        SystemCalls calls = SystemCalls::real();
        calls.fsync = [](int) { return 0; }; // durability is not what this test is about
        QuizEngine engine(folder.path(), controls, random, calls);
        const QuestionComposer& composer = engine.composer();

        // answersAfterMeeting starts at -1, so the answer that first meets the spoiled picture
        // counts 0 and 20 more follow before play stops.
        int errors = 0, answersAfterMeeting = -1;
        // Only QuizError is caught; any other exception fails the test.
        const auto step = [&](const std::function<void()>& event) {
            try {
                event();
            } catch (const QuizError& failure) {
                ++errors;
                EXPECT_EQ(failure.what(), error);
            }
            // Whatever happened, the question asked is the picture on show.
            const WorkingSet& inPlay = composer.workingSet();
            ASSERT_EQ(inPlay.count(), 15);
            const std::string shown = inPlay.at(composer.Tag());
            ASSERT_EQ(controls.picture, folder / shown);
            const std::string answer = composer.AnswerOf(composer.Tag());
            const std::vector<std::string> captions = controls.captions();
            ASSERT_NE(std::find(captions.begin(), captions.end(), answer), captions.end());
            ASSERT_EQ(controls.visibility(), std::vector<bool>(4, false));
            ASSERT_EQ(composer.pendingChange(), 1);
            if (errors > 0) {
                ASSERT_FALSE(inPlay.contains(spoiled)) << "a set-aside picture came back";
            }
        };

        step([&] { engine.FormCreate(); });
        if (!deck.spoiledBytes)
            std::remove((folder / spoiled).c_str());
        for (int answer = 0; answer < 2000 && answersAfterMeeting < 20; ++answer) {
            controls.guess = composer.AnswerOf(composer.Tag());
            step([&] { engine.Button5Click(); });
            // An ASSERT inside step returns only from the lambda, so a fatal failure has to be
            // checked here.
            if (HasFatalFailure())
                return;
            if (errors > 0)
                ++answersAfterMeeting;
            ASSERT_EQ(controls.guess, "") << "the answer was taken, so the box is cleared";
        }
        ASSERT_EQ(errors, 1) << "the spoiled picture is reported once, when first met";
        const std::string saved = folder.read("scores.txt");
        // Its line is kept; a picture deleted while playing may have been answered before.
        const std::string kept = deck.spoiledBytes ? deck.spoiledLine + "\r\n" : spoiled + "=";
        // Searching after "\r\n" matches the line from its start, not the tail of another name.
        EXPECT_NE(saved.find("\r\n" + kept), std::string::npos);
    }
};

TEST_P(HostileDeckTest, ReportsTheSpoiledPictureOnceAndAlwaysAsksThePictureOnShow) {
    // Stops at the first seed with a fatal failure, and SCOPED_TRACE names the seed in every
    // message.
    for (unsigned seed = 0; seed < 32 && !HasFatalFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        play(seed);
    }
}

// BadScoreLine has 100 good pictures, and its picture file holds a bare "BM".
INSTANTIATE_TEST_SUITE_P(
    Decks, HostileDeckTest,
    testing::Values(HostileDeck{"ZeroByteBmp", 19, "19.zero.bmp=0", "",
                                "Bitmap image is not valid"},
                    HostileDeck{"DamagedBmp", 19, "19.damaged.bmp=1",
                                std::string("\x7f\x45LF\0\0", 6), "Bitmap image is not valid"},
                    HostileDeck{"DeletedWhilePlaying", 19, "19.gone.bmp=0", std::nullopt,
                                "Cannot open file \"%s/19.gone.bmp\". No such file or directory"},
                    HostileDeck{"BadScoreLine", 100, "100.bad.bmp=abc", "BM",
                                "'abc' is not a valid integer value"}),
    [](const testing::TestParamInfo<HostileDeck>& info) { return info.param.name; });

} // namespace
} // namespace quorvals
