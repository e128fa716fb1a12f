/*
 * Checks the byte searches findFirstOf, forEachOf and countOf against the plain answers of
 * std::string::find_first_of and std::count over generated texts, stopping at the first text that
 * disagrees.
 */
#include "ByteSearch.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorvals {
namespace {

// Texts of every length around the block sizes, with stops at every place and none at all: the
// many-bytes-at-a-time paths against a byte-by-byte walk.
std::vector<std::string> textsWithStopsEverywhere() {
    std::vector<std::string> texts;
    for (std::size_t length = 0; length <= 40; ++length) {
        texts.emplace_back(length, 'x');
        for (std::size_t at = 0; at < length; ++at)
            for (const char stop : {'=', '\r', '\n'}) {
                std::string text(length, 'x');
                text[at] = stop;
                // A second stop three bytes later gives the search two candidates, so it must
                // return the first rather than any.
                if (at + 3 < length)
                    text[at + 3] = '\n';
                texts.push_back(text);
            }
    }
    // After 5000 newlines come bytes with the top bit set and then a stop, so those bytes sit
    // beside a real stop far from the start.
    texts.push_back(std::string(5000, '\n') + "x\xFF\x80=");
    return texts;
}

TEST(ByteSearch, FindsTheFirstStopFromAnyPlace) {
    for (const std::string& text : textsWithStopsEverywhere())
        for (std::size_t from = 0; from <= text.size(); ++from) {
            // find_first_of gives npos when nothing is found, and min turns that into the text's
            // length, so "xx" searched from 0 expects 2.
            const std::size_t expected = std::min(text.find_first_of("=\r\n", from), text.size());
            // The extra parentheses keep the commas of the template arguments from splitting the
            // macro's arguments.
            ASSERT_EQ((findFirstOf<'=', '\r', '\n'>(text, from)), expected)
                << testing::PrintToString(text) << " from " << from;
        }
}

TEST(ByteSearch, CountsAByteAndVisitsEveryStopInOrder) {
    for (const std::string& text : textsWithStopsEverywhere()) {
        std::vector<std::size_t> expected, visited;
        for (std::size_t at = 0; at < text.size(); ++at)
            if (text[at] == '=' || text[at] == '\n')
                expected.push_back(at);
        forEachOf<'=', '\n'>(text, [&visited](std::size_t at) { visited.push_back(at); });
        ASSERT_EQ(visited, expected) << testing::PrintToString(text);
        ASSERT_EQ(countOf<'\n'>(text),
                  static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')))
            << testing::PrintToString(text);
    }
}

} // namespace
} // namespace quorvals
