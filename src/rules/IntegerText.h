#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvals {

// Reads a score: leading blanks, an optional sign, then decimal digits or a hexadecimal number
// introduced by "$", "x" or "0x", and nothing after; the value must fit a signed 32-bit integer.
// Throws QuizError "'<text>' is not a valid integer value" otherwise.
std::int32_t textToInteger(std::string_view text);

std::string integerToText(std::int32_t value);

// Adds a score change without leaving the 32-bit range.
std::int32_t saturatingAdd(std::int32_t value, std::int32_t change);

} // namespace quorvals
