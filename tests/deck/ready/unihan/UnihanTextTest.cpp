/*
 * Parameterized tests pin down two text conversions. firstMeaning turns a definition into a short
 * lowercase answer that a picture name can hold. pinyinWithToneNumber turns a tone-marked syllable
 * into plain letters followed by a tone digit. Each Case pairs a UTF-8 input with the exact UTF-8
 * output expected.
 */
#include "UnihanText.h"

#include <gtest/gtest.h>

using namespace quorvals;

namespace {

// Both suites share this pair. The strings are UTF-8 literals, so ü, tone marks and curly quotes
// reach the functions intact.
struct Case {
    const char* input;
    const char* expected;
};

// Labels each generated case in gtest output by its input alone, so a failing definition or
// syllable is easy to spot.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.input;
}

class FirstMeaningTest : public testing::TestWithParam<Case> {};

TEST_P(FirstMeaningTest, IsAnAnswerAFileNameCanCarry) {
    EXPECT_EQ(firstMeaning(QString::fromUtf8(GetParam().input)).toStdString(), GetParam().expected);
}

// Definitions as the database writes them, chosen for each rule of the clean-up.
INSTANTIATE_TEST_SUITE_P(
    Definitions, FirstMeaningTest,
    testing::Values(Case{"possessive, adjectival suffix", "possessive"},
                    Case{"one; a, an; alone", "one"}, Case{"Buddha; of Buddhism", "buddha"},
                    Case{"west(ern); westward, occident", "west"},
                    Case{"(Cant.) to tear, to rip", "to tear"},
                    Case{"(same as U+4E18 丘, a hill) hillock or mound", "hillock or mound"},
                    Case{"cinnabar (native HgS (red)); vermilion", "cinnabar"},
                    Case{"(a variant of 後); behind", "behind"},
                    Case{"(interjection)", "interjection"}, Case{"who? whom? whose?", "who"},
                    Case{"alas!", "alas"}, Case{"i.d. tag, tally", "id tag"},
                    Case{"the more ...", "the more"},
                    Case{"unit of length equal 3.3 meters", "unit of length equal 3,3 meters"},
                    Case{"mother/wife's sister; concubine", "mother or wife's sister"},
                    Case{"used with “pong” for “ping pong”", "used with “pong” for “ping pong”"},
                    Case{"  Big \t  Great  ", "big great"}, Case{"", ""}, Case{"; ,", ""}));

class PinyinTest : public testing::TestWithParam<Case> {};

TEST_P(PinyinTest, EndsWithItsToneNumber) {
    EXPECT_EQ(pinyinWithToneNumber(QString::fromUtf8(GetParam().input)).toStdString(),
              GetParam().expected);
}

// A syllable with no mark takes tone 5. ü becomes v, whether it is precomposed or built from
// combining marks. Syllabic n, m and ng keep their letters and gain the tone digit, and ê stays ê.
INSTANTIATE_TEST_SUITE_P(
    Syllables, PinyinTest,
    testing::Values(Case{"yī", "yi1"}, Case{"dí", "di2"}, Case{"shuǐ", "shui3"},
                    Case{"shì", "shi4"}, Case{"de", "de5"}, Case{"zhāng", "zhang1"},
                    Case{"xué", "xue2"}, Case{"lǜ", "lv4"}, Case{"nǚ", "nv3"}, Case{"lǘ", "lv2"},
                    Case{"lǖ", "lv1"}, Case{"lüè", "lve4"}, Case{"lü", "lv5"},
                    Case{"lu\u0308\u0300", "lv4"}, // ü and its mark as combining characters
                    Case{"ńg", "ng2"}, Case{"ňg", "ng3"}, Case{"ǹ", "n4"}, Case{"ḿ", "m2"},
                    Case{"m\u0300", "m4"}, Case{"ê\u0304", "ê1"}));

} // namespace
