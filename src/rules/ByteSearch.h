#pragma once

#include "CaseFold.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvals {

// The position of the first byte at or after `from` that is one of `Stops`, or the text's size.
// Many bytes at a time: start-up runs it over every byte of the score file.
template <char... Stops> std::size_t findFirstOf(std::string_view text, std::size_t from) {
#if defined(__SSE2__)
    const auto stopsIn = [&text](std::size_t at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Stops)))), ...);
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    };
    for (; from + 16 <= text.size(); from += 16)
        if (const unsigned mask = stopsIn(from); mask != 0)
            return from + static_cast<std::size_t>(std::countr_zero(mask));
    if (from < text.size() && text.size() >= 16) {
        // The last sixteen bytes in one block, less those before `from`.
        const std::size_t last = text.size() - 16;
        const unsigned mask = stopsIn(last) >> (from - last);
        return mask != 0 ? from + static_cast<std::size_t>(std::countr_zero(mask)) : text.size();
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        for (; from + 8 <= text.size(); from += 8) {
            const std::uint64_t word = wordFrom(text, from);
            std::uint64_t hits = 0;
            // A byte equal to the stop becomes zero; the lowest flagged byte is always a true one.
            ((hits |= ((word ^ (ones * static_cast<unsigned char>(Stops))) - ones) &
                      ~(word ^ (ones * static_cast<unsigned char>(Stops))) & kNonAsciiBits),
             ...);
            if (hits != 0)
                return from + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
        }
    }
    for (; from < text.size(); ++from)
        if (((text[from] == Stops) || ...))
            return from;
    return text.size();
}

// Calls visit(position) for every byte of the text that is one of `Stops`, in order.
template <char... Stops, typename Visit> void forEachOf(std::string_view text, Visit&& visit) {
    std::size_t from = 0;
#if defined(__SSE2__)
    for (; from + 16 <= text.size(); from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Stops)))), ...);
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0;
             mask &= mask - 1)
            visit(from + static_cast<std::size_t>(std::countr_zero(mask)));
    }
#endif
    for (; from < text.size(); ++from)
        if (((text[from] == Stops) || ...))
            visit(from);
}

// How many bytes of the text are `Byte`.
template <char Byte> std::size_t countOf(std::string_view text) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, low7 = 0x7f7f7f7f7f7f7f7full;
    std::size_t count = 0, i = 0;
#if defined(__SSE2__)
    // Each byte of the sum counts its column's hits up to 255, then the columns are added up.
    while (i + 16 <= text.size()) {
        __m128i sums = _mm_setzero_si128();
        for (int block = 0; block < 255 && i + 16 <= text.size(); ++block, i += 16) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(Byte)));
        }
        const __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(total) + _mm_extract_epi16(total, 4));
    }
#endif
    for (; i + 8 <= text.size(); i += 8) {
        const std::uint64_t x = wordFrom(text, i) ^ (ones * static_cast<unsigned char>(Byte));
        // Exactly the zero bytes of x keep their high bit clear here.
        const std::uint64_t zeros = ~(((x & low7) + low7) | x | low7) >> 7;
        count += static_cast<std::size_t>((zeros * ones) >> 56); // the sum of its bytes
    }
    for (; i < text.size(); ++i)
        count += text[i] == Byte;
    return count;
}

} // namespace quorvals
