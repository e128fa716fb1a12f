// The text-to-integer conversion against a model written straight from its rules.
#include "IntegerText.h"
#include "QuizError.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Model of the accepted syntax: optional leading spaces, an optional sign, an optional hex prefix
// ("$", "0x", "0X", "x" or "X"), then at least one digit of that base and nothing else. For
// example " -$1F" gives -31, while "-" and "0x" give nothing.
std::optional<std::int64_t> model(const std::string& text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return std::nullopt;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    int base = 10;
    for (const char* prefix : {"$", "0x", "0X", "x", "X"}) {
        if (text.compare(i, std::string(prefix).size(), prefix) == 0) {
            base = 16;
            i += std::string(prefix).size();
            break;
        }
    }
    const std::string digits = text.substr(i);
    if (digits.empty())
        return std::nullopt;
    const std::string allowed = base == 10 ? "0123456789" : "0123456789abcdefABCDEF";
    if (digits.find_first_not_of(allowed) != std::string::npos)
        return std::nullopt;
    // Leading zeros do not count, so "0000000000007" has one significant digit. When every digit
    // is a zero the search finds nothing and min gives digits.size(), so the magnitude is 0.
    const std::size_t leading = std::min(digits.find_first_not_of('0'), digits.size());
    // Refusing more than 12 significant digits keeps stoll inside int64 even in hex (48 bits)
    // before the range check.
    if (digits.size() - leading > 12)
        return std::nullopt;
    const std::int64_t magnitude =
        digits.size() == leading ? 0 : std::stoll(digits.substr(leading), nullptr, base);
    const std::int64_t value = negative ? -magnitude : magnitude;
    // The sign is applied before the check, so "-2147483648" is accepted and "2147483648" is not.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<std::int64_t> actual;
    // A throw leaves actual empty, and the model must then refuse the text too.
    try {
        actual = quorvals::textToInteger(text);
    } catch (const quorvals::QuizError& error) {
        // The message is a C string: a NUL in the text ends it there.
        const std::string expected = "'" + text + "' is not a valid integer value";
        if (std::string(error.what()) != expected.c_str())
            std::abort();
    }
    if (actual != model(text))
        std::abort();
    // Round trip: the text integerToText writes for any accepted value parses back to that same
    // value.
    if (actual && quorvals::textToInteger(
                      quorvals::integerToText(static_cast<std::int32_t>(*actual))) != *actual)
        std::abort();
    return 0;
}
