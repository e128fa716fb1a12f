#include "Cloze.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace quorvals
