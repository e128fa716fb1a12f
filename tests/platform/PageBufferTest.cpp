#include "PageBuffer.h"

#include <gtest/gtest.h>
#include <string>

namespace quorvals {
namespace {

std::string patternOf(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i * 7 % 26);
    return bytes;
}

// Through growth from nothing past several huge pages, every byte stays where it was put.
TEST(PageBuffer, KeepsEveryByteAsItGrows) {
    const std::string expected = patternOf(5 * 1024 * 1024 + 123);
    PageBuffer buffer;
    for (std::size_t at = 0; at < expected.size(); at += 4099)
        buffer.append(std::string_view(expected).substr(at, 4099));
    EXPECT_EQ(buffer.view(), expected);
    EXPECT_GE(buffer.capacity(), buffer.size());
}

TEST(PageBuffer, AppendsItsOwnBytesWhenItMustGrow) {
    PageBuffer buffer(8);
    buffer.append("abcdefgh");
    ASSERT_EQ(buffer.capacity(), 8u);
    buffer.append(buffer.view()); // moves to larger pages while its bytes are read
    buffer.append(buffer.view().substr(2, 3));
    EXPECT_EQ(buffer.view(), "abcdefghabcdefghcde");
}

TEST(PageBuffer, ResizesForTheCallerToFill) {
    const std::string expected = patternOf(3 * 1024 * 1024);
    PageBuffer buffer(expected.size() + 1);
    buffer.resize(expected.size() + 1);
    expected.copy(buffer.data(), expected.size());
    buffer.resize(expected.size());
    EXPECT_EQ(buffer.view(), expected);
    buffer.resize(2 * buffer.capacity()); // past its room: what it held is kept
    EXPECT_EQ(buffer.view().substr(0, expected.size()), expected);

    PageBuffer moved = std::move(buffer);
    EXPECT_EQ(moved.view().substr(0, 10), expected.substr(0, 10));
    EXPECT_EQ(buffer.size(), 0u);
}

} // namespace
} // namespace quorvals
