#include "scores/NameIndex.h"

#include "CaseFold.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <random>
#include <stdexcept>
#include <sys/random.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvals {
namespace {

constexpr std::uint32_t kEmpty = 0;

// A slot holds a position plus one in its low bits and a few bits of the name's hash above
// them, so that most names that do not match are told apart without reading their text.
constexpr int kPositionBits = 25;
constexpr std::uint32_t kPositionMask = (std::uint32_t{1} << kPositionBits) - 1;

// Sized up front to this fill, and grown before passing the next: linear probing stays short
// while the table stays near the size of the positions it holds.
constexpr std::size_t kReservedFillPercent = 70;
constexpr std::size_t kMaxFillPercent = 80;
constexpr std::size_t kMinSlots = 16;

// The position a slot holds, or -1 for an empty one.
int positionIn(std::uint32_t held) {
    return static_cast<int>(held & kPositionMask) - 1;
}

// Bits apart from those that pick the home slot.
std::uint32_t fingerprintOf(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash) & ~kPositionMask;
}

// The names' hash is a polynomial in a secret point modulo the prime 2^61 - 1, over the name in
// chunks of seven bytes: two different names of n chunks take the same value at no more than n
// of the 2^61 - 1 points, so names chosen without the key collide about as rarely as random
// ones. A second secret, an odd multiplier, then spreads the value over the table.
constexpr std::uint64_t kPrime = (std::uint64_t{1} << 61) - 1;
constexpr std::size_t kChunkBytes = 7;
constexpr std::uint64_t kChunkMask = (std::uint64_t{1} << (8 * kChunkBytes)) - 1;

__extension__ using Wide = unsigned __int128;

std::uint64_t reduced(std::uint64_t value) {
    return value >= kPrime ? value - kPrime : value;
}

// sum * point + chunk, kept below 2^61 + 8 rather than below the prime: a value that large still
// multiplies within 128 bits, and the last step reduces it fully.
std::uint64_t hornerStep(std::uint64_t sum, std::uint64_t point, std::uint64_t chunk) {
    const Wide product = static_cast<Wide>(sum) * point;
    const std::uint64_t folded = (static_cast<std::uint64_t>(product) & kPrime) +
                                 static_cast<std::uint64_t>(product >> 61) + chunk;
    return (folded & kPrime) + (folded >> 61);
}

// The polynomial over the bytes, folded as ASCII on the way when `Fold`; false when a byte is
// not ASCII. The length leads, so that names of different lengths are different polynomials:
// (length + 1) x^n + c1 x^(n-1) + ... + cn for the seven-byte chunks c1 ... cn.
template <bool Fold>
bool polynomialOf(std::uint64_t point, std::string_view bytes, std::uint64_t& value) {
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::uint64_t sum = size + 1, seen = 0;
    std::size_t i = 0;
    // Every chunk but the last is read eight bytes at a time.
    for (; i + 8 <= size; i += kChunkBytes) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, data + i, 8);
        chunk &= kChunkMask;
        seen |= chunk;
        sum = hornerStep(sum, point, Fold ? foldAsciiWord(chunk) : chunk);
    }
    if (i < size) {
        const std::uint64_t chunk = wordFrom(bytes, i) & kChunkMask;
        seen |= chunk;
        sum = hornerStep(sum, point, Fold ? foldAsciiWord(chunk) : chunk);
    }
    if (Fold && (seen & kNonAsciiBits))
        return false;
    value = reduced(sum);
    return true;
}

} // namespace

NameIndex::NameIndex(NameOf nameOf, NamesOf namesOf)
    : NameIndex(std::move(nameOf), freshKey(), std::move(namesOf)) {}

NameIndex::NameIndex(NameOf nameOf, Key key, NamesOf namesOf)
    : FNameOf(std::move(nameOf)), FNamesOf(std::move(namesOf)), FPoint(1 + key[0] % (kPrime - 1)),
      FMultiplier(key[1] | 1) {}

void NameIndex::namesOf(std::span<const int> positions, std::span<std::string_view> names) const {
    if (FNamesOf) {
        FNamesOf(positions, names);
        return;
    }
    for (std::size_t i = 0; i < positions.size(); ++i)
        names[i] = positions[i] < 0 ? std::string_view{} : FNameOf(positions[i]);
}

NameIndex::Key NameIndex::freshKey() {
    Key key{};
    if (::getrandom(key.data(), sizeof key, 0) != static_cast<ssize_t>(sizeof key)) {
        std::random_device device;
        for (std::uint64_t& part : key)
            part = (std::uint64_t{device()} << 32) ^ device();
    }
    return key;
}

std::size_t NameIndex::maxPositions() {
    return kPositionMask - 1;
}

std::uint64_t NameIndex::hashOf(std::string_view name) const {
    std::uint64_t value = 0;
    // Almost every name is ASCII, folded chunk by chunk; any other is hashed by its folded key.
    if (!polynomialOf<true>(FPoint, name, value)) [[unlikely]]
        polynomialOf<false>(FPoint, caseFoldKey(name), value);
    return value * FMultiplier;
}

std::size_t NameIndex::homeOf(std::uint64_t hash) const {
    // The hash's high half scaled to the table, so the table needs no power-of-two size.
    return static_cast<std::size_t>(((hash >> 32) * FSlots.size()) >> 32);
}

std::size_t NameIndex::probe(std::size_t from, std::uint32_t fingerprint) const {
#if defined(__SSE2__)
    // Four slots at a time: most names lie within four of their home, and a branch on each slot
    // would be mispredicted about as often as not.
    if (from + 4 <= FSlots.size()) {
        const __m128i held = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&FSlots[from]));
        const __m128i marks = _mm_and_si128(held, _mm_set1_epi32(static_cast<int>(~kPositionMask)));
        const __m128i stops =
            _mm_or_si128(_mm_cmpeq_epi32(marks, _mm_set1_epi32(static_cast<int>(fingerprint))),
                         _mm_cmpeq_epi32(held, _mm_setzero_si128()));
        if (const int found = _mm_movemask_ps(_mm_castsi128_ps(stops)))
            return from + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
        from = nextSlot(from + 3);
    }
#endif
    for (std::size_t slot = from;; slot = nextSlot(slot)) {
        const std::uint32_t held = FSlots[slot];
        if (held == kEmpty || (held & ~kPositionMask) == fingerprint)
            return slot;
    }
}

std::size_t NameIndex::slotFor(std::string_view name, std::uint64_t hash, std::size_t from) const {
    const std::uint32_t fingerprint = fingerprintOf(hash);
    for (std::size_t slot = probe(from, fingerprint);; slot = probe(nextSlot(slot), fingerprint)) {
        const std::uint32_t held = FSlots[slot];
        if (held == kEmpty || equalIgnoringCase(FNameOf(positionIn(held)), name))
            return slot;
    }
}

int NameIndex::find(std::string_view name) const {
    if (FSlots.empty())
        return -1;
    const std::uint64_t hash = hashOf(name);
    return positionIn(FSlots[slotFor(name, hash, homeOf(hash))]);
}

void NameIndex::findEach(std::span<const std::string_view> names, std::span<int> positions) const {
    if (FSlots.empty()) {
        std::fill(positions.begin(), positions.end(), -1);
        return;
    }
    // Each step runs over the whole group before the next, and fetches what the next will read:
    // the home slots, then (in namesOf) the lines the slots name, then those lines' names.
    constexpr std::size_t kGroup = 64;
    std::array<std::uint64_t, kGroup> hashes{};
    std::array<std::size_t, kGroup> slots{};
    std::array<int, kGroup> candidates{};
    std::array<std::string_view, kGroup> candidateNames{};
    for (std::size_t base = 0; base < names.size(); base += kGroup) {
        const std::size_t count = std::min(kGroup, names.size() - base);
        for (std::size_t i = 0; i < count; ++i) {
            hashes[i] = hashOf(names[base + i]);
            slots[i] = homeOf(hashes[i]);
            __builtin_prefetch(FSlots.data() + slots[i]);
        }
        // The first slot whose fingerprint matches: its line is the likely one.
        for (std::size_t i = 0; i < count; ++i) {
            slots[i] = probe(slots[i], fingerprintOf(hashes[i]));
            candidates[i] = positionIn(FSlots[slots[i]]);
        }
        namesOf({candidates.data(), count}, {candidateNames.data(), count});
        for (std::size_t i = 0; i < count; ++i) {
            // A name may run over into the next cache line.
            __builtin_prefetch(candidateNames[i].data());
            __builtin_prefetch(candidateNames[i].data() + candidateNames[i].size());
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view name = names[base + i];
            int& position = positions[base + i];
            position = candidates[i];
            if (position >= 0 && !equalIgnoringCase(candidateNames[i], name))
                position = positionIn(FSlots[slotFor(name, hashes[i], nextSlot(slots[i]))]);
        }
    }
}

void NameIndex::makeRoom(int first, int end) {
    if (end > 0 && static_cast<std::size_t>(end - 1) >= maxPositions())
        throw std::length_error("too many names to index");
    while ((FUsed + static_cast<std::size_t>(end - first)) * 100 > FSlots.size() * kMaxFillPercent)
        resize(std::max(kMinSlots, FSlots.size() * 2));
}

bool NameIndex::enter(int position, std::string_view name, std::uint64_t hash) {
    const std::size_t slot = slotFor(name, hash, homeOf(hash));
    if (FSlots[slot] != kEmpty)
        return false;
    FSlots[slot] = fingerprintOf(hash) | static_cast<std::uint32_t>(position + 1);
    ++FUsed;
    return true;
}

bool NameIndex::insert(int position) {
    makeRoom(position, position + 1);
    const std::string_view name = FNameOf(position);
    return enter(position, name, hashOf(name));
}

void NameIndex::insertEach(int first, int end, std::vector<bool>& recorded) {
    // As in findEach: the group's names are hashed and their home slots fetched before any is
    // entered, in order, so that the first of a name still wins.
    constexpr int kGroup = 64;
    std::array<int, kGroup> group{};
    std::array<std::string_view, kGroup> names{};
    std::array<std::uint64_t, kGroup> hashes{};
    for (int base = first; base < end; base += kGroup) {
        const int count = std::min(kGroup, end - base);
        makeRoom(base, base + count);
        for (int i = 0; i < count; ++i)
            group[static_cast<std::size_t>(i)] = base + i;
        namesOf({group.data(), static_cast<std::size_t>(count)},
                {names.data(), static_cast<std::size_t>(count)});
        for (int i = 0; i < count; ++i) {
            hashes[i] = hashOf(names[i]);
            __builtin_prefetch(FSlots.data() + homeOf(hashes[i]));
        }
        // A line without a name is never found.
        for (int i = 0; i < count; ++i)
            recorded[static_cast<std::size_t>(base) + i] =
                !names[i].empty() && enter(base + i, names[i], hashes[i]);
    }
}

void NameIndex::clear() {
    FSlots.clear();
    FSlots.shrink_to_fit();
    FUsed = 0;
}

void NameIndex::reserve(std::size_t names) {
    const std::size_t slots = std::max(kMinSlots, names * 100 / kReservedFillPercent + 1);
    if (slots > FSlots.size() && FUsed == 0)
        FSlots.assign(slots, kEmpty);
}

void NameIndex::resize(std::size_t slots) {
    std::vector<std::uint32_t> old(slots, kEmpty);
    old.swap(FSlots);
    for (std::uint32_t held : old) {
        if (held == kEmpty)
            continue;
        const auto hash = hashOf(FNameOf(positionIn(held)));
        std::size_t slot = homeOf(hash);
        while (FSlots[slot] != kEmpty)
            slot = nextSlot(slot);
        FSlots[slot] = held;
    }
}

} // namespace quorvals
