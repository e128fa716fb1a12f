#include "composer/DrawableLines.h"

#include "FakeControls.h"
#include "QuizEngine.h"
#include "RandomSource.h"
#include "scores/PictureCatalogue.h"
#include "scores/ScoreStore.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace quorvals {
namespace {

// Lines 1, 3, 5 and 6 name pictures on disk (6 is a second line of 1's picture); the rest are
// lines of pictures gone, lines without a name and a line without "=".
struct DrawableLinesTest : testing::Test {
    DrawableLinesTest() {
        store.loadText("gone.bmp=0\na.bmp=0\n=1\nb.bmp=1\nno equals\nc.bmp=2\nA.BMP=0\nd.bmp=0\n");
        for (const auto& [position, file] :
             std::map<int, const char*>{{1, "a.bmp"}, {3, "b.bmp"}, {5, "c.bmp"}, {7, "d.bmp"}})
            catalogue.addPicture(store, position, file);
        lines.enter(store, catalogue);
    }
    std::map<int, int> countDraws(int draws) {
        std::map<int, int> counts;
        for (int i = 0; i < draws; ++i)
            ++counts[lines.draw(store, random)];
        return counts;
    }

    ScoreStore store;
    PictureCatalogue catalogue;
    DrawableLines lines;
    SeededRandom random{5};
};

TEST_F(DrawableLinesTest, DrawsEveryDrawableLineEquallyOftenAndNoOther) {
    EXPECT_EQ(lines.pictureCount(), 4);
    const std::map<int, int> counts = countDraws(50000);
    EXPECT_EQ(counts.size(), 5u);
    for (int position : {1, 3, 5, 6, 7})
        EXPECT_NEAR(counts.at(position), 10000, 400) << position;
}

TEST_F(DrawableLinesTest, WhatIsSetAsideIsNeverDrawnAndTheRestStayEven) {
    lines.setAsideLine(store, 6); // a second line: its picture stays
    EXPECT_EQ(lines.pictureCount(), 4);
    lines.setAsidePicture(store, "B.bmp");
    EXPECT_EQ(lines.pictureCount(), 3);
    lines.setAsideLine(store, 5); // the first line of its name: its picture goes too
    lines.setAsideLine(store, 5);
    EXPECT_EQ(lines.pictureCount(), 2);
    const std::map<int, int> counts = countDraws(40000);
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_NEAR(counts.at(1), 20000, 500);
    EXPECT_NEAR(counts.at(7), 20000, 500);

    lines.setAsidePicture(store, "a.bmp");
    lines.setAsidePicture(store, "d.bmp");
    EXPECT_EQ(lines.pictureCount(), 0);
    EXPECT_EQ(lines.draw(store, random), -1);
}

// Across many words of lines, with gaps and set-aside lines met by draws, the draws are the
// ones of a plain list of the drawable lines whose met set-aside entries are replaced by its last.
TEST(DrawableLinesAtLength, DrawsWhatAPlainListDrawsUnderTheSameRandomSource) {
    ScoreStore store;
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += (i % 7 == 3 ? "gone" : "p") + std::to_string(i % 250) + ".bmp=0\n";
    store.loadText(text);
    PictureCatalogue catalogue;
    std::vector<int> model;
    for (int position = 0; position < store.count(); ++position)
        if (position % 7 != 3 && position < 250)
            catalogue.addPicture(store, position, store.nameAt(position));
    for (int position = 0; position < store.count(); ++position)
        if (catalogue.isDrawable(store, position))
            model.push_back(position);
    const std::size_t entered = model.size();
    ASSERT_EQ(entered, 214u + 36u); // lines 250 on repeat the first 50, some of them gone
    DrawableLines lines;
    lines.enter(store, catalogue);
    for (int position : {0, 63, 64, 65, 127, 200, 256, 299})
        lines.setAsideLine(store, position);
    const auto setAside = [&](int position) {
        const int first = store.indexOf(store.nameAt(position));
        for (int aside : {0, 63, 64, 65, 127, 200, 256, 299})
            if (aside == position || aside == first)
                return true;
        return false;
    };
    SeededRandom ours{3}, theirs{3};
    for (int i = 0; i < 3000; ++i) {
        int expected = -1;
        while (!model.empty()) {
            const auto drawn =
                static_cast<std::size_t>(theirs.draw(static_cast<int>(model.size())));
            if (!setAside(model[drawn])) {
                expected = model[drawn];
                break;
            }
            model[drawn] = model.back();
            model.pop_back();
        }
        ASSERT_EQ(lines.draw(store, ours), expected) << "draw " << i;
    }
    EXPECT_EQ(model.size(), entered - 9u); // all met: the eight, and line 250, a second "p0"
}

// Counts the draws an engine makes.
struct CountingRandom final : RandomSource {
    int draw(int n) override {
        ++draws;
        return inner.draw(n);
    }
    SeededRandom inner{11};
    long draws = 0;
};

TEST(DrawingAmongLeftovers, AnswersCostNoMoreDrawsForLinesOfPicturesGone) {
    test::TempFolder folder;
    std::string scores;
    for (int i = 0; i < 200000; ++i)
        scores += "gone" + std::to_string(i) + ".bmp=0\r\n";
    for (const char* name : {"1.a.bmp", "2.b.bmp", "3.c.bmp", "4.d.bmp"}) {
        folder.touch({name});
        scores += std::string(name) + "=2\r\n"; // each right answer retires one and draws again
    }
    folder.write("scores.txt", scores);
    test::FakeControls controls;
    CountingRandom random;
    QuizEngine engine(folder.path(), controls, random);
    engine.FormCreate();
    EXPECT_LT(random.draws, 200);
    auto& composer = const_cast<QuestionComposer&>(engine.composer());
    for (int answer = 0; answer < 20; ++answer) {
        random.draws = 0;
        composer.NextQuestion(1);
        EXPECT_LT(random.draws, 1000);
    }
}

} // namespace
} // namespace quorvals
