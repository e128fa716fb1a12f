#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quorvals {

// Names meet when their keys are equal: every cased letter folds, of the text a name's bytes
// stand for (textOfName). A name that is not UTF-8 meets only another such name.
std::string caseFoldKey(std::string_view name);

bool equalIgnoringCase(std::string_view a, std::string_view b);

// Eight bytes at a time, for the paths that run over every name at start-up.
constexpr std::uint64_t kNonAsciiBits = 0x8080808080808080ull;

// Up to eight bytes of the text from `from` as one word, the rest zero.
inline std::uint64_t wordFrom(std::string_view text, std::size_t from) {
    std::uint64_t word = 0;
    if (from + 8 <= text.size()) {
        std::memcpy(&word, text.data() + from, 8);
        return word;
    }
    if (from >= text.size())
        return 0;
    const std::size_t count = text.size() - from;
    if (text.size() >= 8 && std::endian::native == std::endian::little) {
        // The last eight bytes in one load, less those before `from`.
        std::memcpy(&word, text.data() + text.size() - 8, 8);
        return word >> (8 * (8 - count));
    }
    std::memcpy(&word, text.data() + from, count);
    return word;
}

// The word with its ASCII capitals lower-cased; only for a word with no bit of kNonAsciiBits.
inline std::uint64_t foldAsciiWord(std::uint64_t word) {
    const std::uint64_t atLeastA = word + 0x3f3f3f3f3f3f3f3full;
    const std::uint64_t aboveZ = word + 0x2525252525252525ull;
    return word | ((atLeastA & ~aboveZ & kNonAsciiBits) >> 2);
}

} // namespace quorvals
