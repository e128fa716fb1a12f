#include "Cloze.h"

#include <gtest/gtest.h>
#include <QThread>

namespace quorvals {
namespace {

const QString kGap = QChar(kClozeGap);

TEST(Cloze, EachNumberIsTakenOutAndTheOthersFilledIn) {
    const struct {
        const char* html;
        int number;
        QString question;
        QStringList hints;
        QStringList answers;
    } cases[] = {
        {"{{c1::Monet}} painted {{c2::Water Lilies::a flower}}",
         1,
         kGap + " painted Water Lilies",
         {""},
         {"Monet"}},
        {"{{c1::Monet}} painted {{c2::Water Lilies::a flower}}",
         2,
         "Monet painted " + kGap,
         {"a flower"},
         {"Water Lilies"}},
        // One number twice: both are gaps, and both are the answer.
        {"{{c1::red}} and {{c1::blue}} make {{c2::purple}}",
         1,
         kGap + " and " + kGap + " make purple",
         {"", ""},
         {"red", "blue"}},
        // Nested deletions, as Anki allows: the outer one's answer holds the inner one filled in.
        {"{{c1::Canberra, capital of {{c2::Australia}}}}",
         1,
         kGap,
         {""},
         {"Canberra, capital of Australia"}},
        {"{{c1::Canberra, capital of {{c2::Australia}}}}",
         2,
         "Canberra, capital of " + kGap,
         {""},
         {"Australia"}},
        {"{{c1::<b>bold</b>::<i>style</i>}}", 1, kGap, {"<i>style</i>"}, {"<b>bold</b>"}},
        // Not deletions: never closed, no number, a capital C; and a number not in the note.
        {"{{c1::open", 1, "{{c1::open", {}, {}},
        {"{{c::x}} {{C1::y}}", 1, "{{c::x}} {{C1::y}}", {}, {}},
        {"{{c1::a}}", 2, "a", {}, {}},
        // The gap's own mark in the text cannot pose as a gap.
        {"a\uE000b {{c1::c}}", 1, "ab " + kGap, {""}, {"c"}},
    };
    for (const auto& c : cases) {
        const ClozeCard card = clozeCard(QString::fromUtf8(c.html), c.number);
        EXPECT_EQ(card.question, c.question) << c.html << " c" << c.number;
        EXPECT_EQ(card.hints, c.hints) << c.html << " c" << c.number;
        EXPECT_EQ(card.answers, c.answers) << c.html << " c" << c.number;
    }
    EXPECT_EQ(clozeNumbers("{{c3::a}} {{c1::b {{c12::c}}}} {{c1::d}} {{c0::e}}"),
              (std::set<int>{1, 3, 12}));
}

// Runs the work on a thread of a small stack, which no recursion as deep as the input survives.
template <typename Work> void onSmallStack(Work work) {
    QThread* thread = QThread::create(work);
    thread->setStackSize(256 * 1024);
    thread->start();
    thread->wait();
    delete thread;
}

TEST(Cloze, DeepOrUnclosedNestingTakesOnePass) {
    onSmallStack([] {
        // 50,000 deep, all closed: the outermost answer holds every level filled in.
        constexpr int kDeep = 50000;
        QString deep;
        for (int i = 0; i < kDeep; ++i)
            deep += QStringLiteral("{{c%1::x").arg(i % 3 + 1);
        deep += QString(2 * kDeep, '}');
        const ClozeCard outer = clozeCard(deep, 1);
        ASSERT_EQ(outer.answers.size(), 1);
        EXPECT_EQ(outer.answers.front().size(), kDeep);
        EXPECT_EQ(outer.question, kGap);
        EXPECT_EQ(clozeCard(deep, 2).answers.size(), 1) << "the outermost c2 hides the rest";
        EXPECT_EQ(clozeNumbers(deep), (std::set<int>{1, 2, 3}));

        // Openings never closed are text, as they stand, and the deletion they hold stays.
        for (const int unclosed : {2000, 8000, 32000}) {
            QString open;
            for (int i = 0; i < unclosed; ++i)
                open += QStringLiteral("{{c1::");
            const ClozeCard card = clozeCard(open + "{{c2::in}} {{c2::hint::a", 2);
            EXPECT_EQ(card.question, open + kGap + " {{c2::hint::a") << unclosed;
            EXPECT_EQ(card.answers, QStringList{"in"});
        }
        // A hint never closed is text too.
        EXPECT_EQ(clozeCard("x {{c1::a::b", 1).question, "x {{c1::a::b");
    });
}

} // namespace
} // namespace quorvals
