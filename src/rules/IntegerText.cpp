/*
 * Converts 32-bit integers to and from text. textToInteger accepts leading spaces, an optional
 * sign, and hex marked by $, x, X or 0x. It throws QuizError when no digits follow, when any other
 * character is present (trailing spaces included), or on overflow.
 */
#include "IntegerText.h"

#include "QuizError.h"

#include <limits>

namespace quorvals {
namespace {

int digitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // A letter beyond the base is rejected, so 'a' fails in base 10.
    return v < base ? v : -1;
}

[[noreturn]] void notAnInteger(std::string_view text) {
    throw QuizError("'" + std::string(text) + "' is not a valid integer value");
}

} // namespace

std::int32_t textToInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches text with no digits, such as "-", "$" or an empty string.
    if (i == text.size())
        notAnInteger(text);
    // The magnitude is bounded by 2^31, so it always fits 64 bits while it is checked.
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            notAnInteger(text);
        magnitude = magnitude * base + digit;
        // The check runs after each digit, so the magnitude never outgrows 64 bits. "-$80000000"
        // reaches exactly 2^31 and is accepted, while "$80000000" is rejected.
        if (magnitude > limit)
            notAnInteger(text);
    }
    // Negating 2^31 gives exactly the int32 minimum.
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::string integerToText(std::int32_t value) {
    return std::to_string(value);
}

std::int32_t saturatingAdd(std::int32_t value, std::int32_t change) {
    // The sum is taken in 64 bits, where it cannot overflow, and then clamped, so INT32_MAX plus 1
    // stays INT32_MAX.
    const std::int64_t sum = std::int64_t{value} + change;
    if (sum > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

} // namespace quorvals
