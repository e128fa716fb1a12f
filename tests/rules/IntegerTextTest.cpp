/*
 * Runs textToInteger over a table of texts, each paired with the int32 it must give or with no
 * value, in which case a QuizError naming the text must be thrown. It then checks that
 * saturatingAdd clamps at both ends of the int32 range and that integerToText writes the minimum.
 */
#include "IntegerText.h"

#include "QuizError.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace quorvals {
namespace {

struct Conversion {
    const char* text;
    std::optional<std::int32_t> value; // nothing: the text is not an integer
};

// Lets gtest name each parameter by its text in test names and failure output.
void PrintTo(const Conversion& c, std::ostream* out) {
    *out << "'" << c.text << "'";
}

class IntegerTextTest : public testing::TestWithParam<Conversion> {};

TEST_P(IntegerTextTest, ConvertsOrNamesTheText) {
    const Conversion& c = GetParam();
    if (c.value) {
        EXPECT_EQ(textToInteger(c.text), *c.value);
        return;
    }
    // FAIL is reached only if textToInteger returns; a throw of any type other than QuizError
    // escapes and fails the test.
    try {
        textToInteger(c.text);
        FAIL() << "accepted '" << c.text << "'";
    } catch (const QuizError& error) {
        EXPECT_EQ(error.what(), "'" + std::string(c.text) + "' is not a valid integer value");
    }
}

// Accepted forms include leading spaces, one sign, and a hex prefix of $, 0x, 0X, x or X, as with
// "-$10" giving -16. Trailing or tab whitespace, values beyond int32 and "$80000000", which is one
// past the maximum, are rejected.
INSTANTIATE_TEST_SUITE_P(
    Rules, IntegerTextTest,
    testing::Values(
        Conversion{"0", 0}, Conversion{"17", 17}, Conversion{"007", 7}, Conversion{"  3", 3},
        Conversion{" +2", 2}, Conversion{"-5", -5}, Conversion{"2147483647", 2147483647},
        Conversion{"-2147483648", std::numeric_limits<int32_t>::min()}, Conversion{"$1F", 31},
        Conversion{"$ff", 255}, Conversion{"0x10", 16}, Conversion{"0X10", 16}, Conversion{"x7", 7},
        Conversion{"X7", 7}, Conversion{"-$10", -16}, Conversion{" +0x7FFFFFFF", 2147483647},
        Conversion{"", {}}, Conversion{" ", {}}, Conversion{"+", {}}, Conversion{"-", {}},
        Conversion{"$", {}}, Conversion{"0x", {}}, Conversion{"3 ", {}}, Conversion{"3\t", {}},
        Conversion{"\t3", {}}, Conversion{"1.5", {}}, Conversion{"+-1", {}}, Conversion{"- 1", {}},
        Conversion{"abc", {}}, Conversion{"$G", {}}, Conversion{"2147483648", {}},
        Conversion{"-2147483649", {}}, Conversion{"99999999999999999999", {}},
        Conversion{"$80000000", {}}, Conversion{"0b1", {}}));

TEST(SaturatingAdd, StaysInRange) {
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    // One past the maximum stays at the maximum instead of wrapping to the minimum.
    EXPECT_EQ(saturatingAdd(max, 1), max);
    EXPECT_EQ(saturatingAdd(min, -1), min);
    EXPECT_EQ(saturatingAdd(2, 1), 3);
    // The minimum's magnitude has no positive int32, so its text is checked separately.
    EXPECT_EQ(integerToText(min), "-2147483648");
}

} // namespace
} // namespace quorvals
