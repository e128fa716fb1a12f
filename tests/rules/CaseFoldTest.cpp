#include "CaseFold.h"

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
        {"\xE2\x84\xAA.bmp", "K.bmp", true},     // the Kelvin sign folds to k
        {"@[\\]^_.bmp", "`{|}~\x7F.bmp", false}, // beside the letters, nothing folds
        {"AZaz.bmp", "azAZ.bmp", true},
        {"picture.of.a.LONG.name.bmp", "PICTURE.OF.A.long.NAME.bmp", true},
        {"picture.of.a.long.name.bmp", "picture.of.a.long.nAme.bmq", false},
        {"picture.of.a.long.name.bmp", "picture.of.a.long.name.bm", false},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(equalIgnoringCase(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

} // namespace
} // namespace quorvals
