#include "CaseFold.h"

#include "PictureRules.h"

#include <gtest/gtest.h>
#include <QString>

namespace quorvals {
namespace {

TEST(CaseFold, MatchesTheLettersOfTheTextANameStandsFor) {
    struct Case {
        std::string a, b;
        bool equal;
    } cases[] = {
        {"Water.BMP", "water.bmp", true},
        {"\xC3\x84pfel.bmp", "\xC3\xA4PFEL.bmp", true}, // Ä and ä in UTF-8
        {"\xCE\xA9.bmp", "\xCF\x89.bmp", true},         // Greek omega
        {"1.\xC4rger.bmp", "1.\xE4RGER.bmp", true},     // Ä and ä in Windows-1252
        {"\x8A\x9F.bmp", "\x9A\xFF.bmp", true},         // its Š and Ÿ, beyond Latin-1
        {"\xC4X.bmp", "\xC4x.bmp", true},
        {"\xC4.bmp", "\xC3\x84.bmp", false}, // never a UTF-8 name of the same text
        {"\xE4.bmp", "\xC3\x84.bmp", false},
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

namespace quorvals {
namespace {

// A name reads in a message as on its choice button, and the system's own words as UTF-8.
TEST(TextOfMessage, ReadsEachNameInAMessageAsTheNameAlone) {
    const std::pair<std::string, std::string> cases[] = {
        {"Cannot open file \"/d/9.gone\xe9.bmp\". No such file or directory",
         "Cannot open file \"/d/9.gone\xc3\xa9.bmp\". No such file or directory"},
        {"Cannot open file \"/caf\xc3\xa9/\x80.bmp\". Datei nicht gef\xc3\xbcnden",
         "Cannot open file \"/caf\xc3\xa9/\xe2\x82\xac.bmp\". Datei nicht gef\xc3\xbcnden"},
        {"'\x9f' is not a valid integer value", "'\xc5\xb8' is not a valid integer value"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(textOfMessage(message).toStdString(), shown) << message;
}

} // namespace
} // namespace quorvals
