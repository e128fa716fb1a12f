/*
 * Tests start-up against a range of hostile "scores.txt" contents. Each case either yields a quiz
 * or a QuizError with an exact message. When start-up succeeds, one correct answer is given, and
 * the saved file is split into CR LF lines with any bytes from the first NUL onward compared as
 * they were. Every line must match its value before the answer except the answered picture's,
 * which must still begin with its name and "=".
 */
#include "QuizFixture.h"

#include <algorithm>
#include <random>

namespace quorvals {
namespace {

struct Hostile {
    const char* name;
    std::string scores;
    const char* error; // the error start-up reports, or nullptr
};

void PrintTo(const Hostile& h, std::ostream* out) {
    *out << h.name;
}

// Deterministic for a given seed; each 32-bit output is cut down to one char.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Lines end in LF only, unlike the CR LF lines the quiz writes.
std::string manyLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line" + std::to_string(i) + "=" + std::to_string(i % 7) + "\n";
    return text;
}

const std::string kPictures = "1.one.bmp=0\r\n2.two.bmp=0\r\n3.three.bmp=0\r\n4.four.bmp=0\r\n";

class HostileScoreFile : public test::QuizFixture, public testing::WithParamInterface<Hostile> {};

// Whatever "scores.txt" holds, start-up gives the quiz or a clear error, and an answered
// question rewrites only its own picture's line.
TEST_P(HostileScoreFile, GivesTheQuizOrAClearErrorAndChangesNoOtherLine) {
    const Hostile& h = GetParam();
    folder.touch({"1.one.bmp", "2.two.bmp", "3.three.bmp", "4.four.bmp"});
    folder.write("scores.txt", h.scores);
    random = std::make_unique<test::ScriptedRandom>();
    // The engine is built by hand instead of through startQuiz, so start-up reads the hostile file
    // just written.
    engine = std::make_unique<QuizEngine>(folder.path(), controls, *random);
    try {
        engine->FormCreate();
        ASSERT_EQ(h.error, nullptr) << "start-up took it";
    } catch (const QuizError& error) {
        ASSERT_NE(h.error, nullptr) << error.what();
        EXPECT_STREQ(error.what(), h.error);
        return;
    }
    std::vector<std::string> before;
    for (int i = 0; i < engine->scores().count(); ++i)
        before.emplace_back(engine->scores().lineAt(i));
    const std::string shown = shownName();
    controls.guess = answer();
    engine->Button5Click();

    const int answered = engine->scores().indexOf(shown);
    const std::string file = folder.read("scores.txt");
    // The lines, then the bytes from a NUL onward as they were.
    const std::size_t nul = std::min(file.find('\0'), file.size());
    EXPECT_EQ(file.substr(nul), h.scores.substr(std::min(h.scores.find('\0'), h.scores.size())));
    const std::string saved = file.substr(0, nul);
    std::vector<std::string> after;
    // end + 2 steps past the CR LF pair to the next line's first byte.
    for (std::size_t start = 0, end; start < saved.size(); start = end + 2) {
        end = saved.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        after.push_back(saved.substr(start, end - start));
    }
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (static_cast<int>(i) != answered) {
            ASSERT_EQ(after[i], before[i]) << "line " << i;
        }
    }
    // Only the answered line's name and "=" are checked; its new value is left to the other tests.
    EXPECT_EQ(after[answered].substr(0, shown.size() + 1), shown + "=");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HostileScoreFile,
    testing::Values(
        Hostile{"NulBytes", kPictures + std::string("x=1\0garbage\r\n", 13), nullptr},
        Hostile{"MegabyteLine", kPictures + "long=" + std::string(1 << 20, '7') + "\r\n", nullptr},
        Hostile{"MillionLines", kPictures + manyLines(1000000), nullptr},
        Hostile{"RandomBinary", kPictures + randomBytes(200000, 7), nullptr},
        Hostile{"InvalidUtf8", kPictures + "\xff\xfe\xc3(=1\r\n\xed\xa0\x80.bmp=2\r\n", nullptr},
        Hostile{
            "LimitValues",
            "1.one.bmp=2147483647\r\n2.two.bmp=-2147483648\r\n3.three.bmp=0\r\n4.four.bmp=$2\r\n",
            nullptr},
        Hostile{"BeyondTheLimit",
                "1.one.bmp=2147483648\r\n2.two.bmp=0\r\n3.three.bmp=0\r\n4.four.bmp=0\r\n",
                "'2147483648' is not a valid integer value"},
        Hostile{"HexForms",
                "1.one.bmp=$1\r\n2.two.bmp=0x2\r\n3.three.bmp=x0\r\n4.four.bmp=-0X1\r\n", nullptr},
        Hostile{"NoEqualsAndEmptyLines", "\r\n\r\nno equals\r\n" + kPictures + "\n\n", nullptr},
        Hostile{"OnlyGarbageValues",
                "1.one.bmp=one\r\n2.two.bmp=0\r\n3.three.bmp=0\r\n4.four.bmp=0\r\n",
                "'one' is not a valid integer value"}),
    [](const testing::TestParamInfo<Hostile>& info) { return info.param.name; });

} // namespace
} // namespace quorvals
