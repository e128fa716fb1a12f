#include "text/CaseFold.h"

#include <gtest/gtest.h>

namespace quorvals {
namespace {

TEST(CaseFold, MatchesAsciiAndUnicodeLettersButNotOtherBytes) {
    struct Case {
        std::string a, b;
        bool equal;
    } cases[] = {
        {"Water.BMP", "water.bmp", true},
        {"\xC3\x84pfel.bmp", "\xC3\xA4PFEL.bmp", true}, // Ä and ä in UTF-8
        {"\xCE\xA9.bmp", "\xCF\x89.bmp", true},         // Greek omega
        {"\xC4.bmp", "\xE4.bmp", false},                // Latin-1 bytes are not UTF-8
        {"\xC4X.bmp", "\xC4x.bmp", true},               // but ASCII still folds beside them
        {"a.bmp", "a.bmp ", false},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(equalIgnoringCase(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

} // namespace
} // namespace quorvals
