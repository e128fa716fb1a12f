#include "scores/NameIndex.h"

#include "text/CaseFold.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <random>
#include <stdexcept>
#include <sys/random.h>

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

// The polynomial over the bytes, folded as ASCII on the way when `fold`; false when a byte is
// not ASCII. The length leads, so that names of different lengths are different polynomials:
// (length + 1) x^n + c1 x^(n-1) + ... + cn for the seven-byte chunks c1 ... cn.
bool polynomialOf(std::uint64_t point, std::string_view bytes, bool fold, std::uint64_t& value) {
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
        sum = hornerStep(sum, point, fold ? foldAsciiWord(chunk) : chunk);
    }
    if (i < size) {
        const std::uint64_t chunk = wordFrom(bytes, i) & kChunkMask;
        seen |= chunk;
        sum = hornerStep(sum, point, fold ? foldAsciiWord(chunk) : chunk);
    }
    if (fold && (seen & kNonAsciiBits))
        return false;
    value = reduced(sum);
    return true;
}

} // namespace

NameIndex::NameIndex(NameOf nameOf, Fetch fetch)
    : NameIndex(std::move(nameOf), freshKey(), std::move(fetch)) {}

NameIndex::NameIndex(NameOf nameOf, Key key, Fetch fetch)
    : FNameOf(std::move(nameOf)), FFetch(std::move(fetch)), FPoint(1 + key[0] % (kPrime - 1)),
      FMultiplier(key[1] | 1) {}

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
    if (!polynomialOf(FPoint, name, true, value))
        polynomialOf(FPoint, caseFoldKey(name), false, value);
    return value * FMultiplier;
}

std::size_t NameIndex::homeOf(std::uint64_t hash) const {
    // The hash's high half scaled to the table, so the table needs no power-of-two size.
    return static_cast<std::size_t>(((hash >> 32) * FSlots.size()) >> 32);
}

std::size_t NameIndex::slotFor(std::string_view name, std::uint64_t hash, std::size_t from) const {
    const std::uint32_t fingerprint = fingerprintOf(hash);
    for (std::size_t slot = from;; slot = nextSlot(slot)) {
        const std::uint32_t held = FSlots[slot];
        if (held == kEmpty)
            return slot;
        if ((held & ~kPositionMask) == fingerprint &&
            equalIgnoringCase(FNameOf(positionIn(held)), name))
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
    // Each step runs over the whole group before the next, and fetches what the next will read:
    // the home slots, then the lines the slots name, then those lines' names.
    constexpr std::size_t kGroup = 64;
    std::array<std::uint64_t, kGroup> hashes{};
    std::array<std::size_t, kGroup> slots{};
    std::array<std::string_view, kGroup> candidates{};
    for (std::size_t base = 0; base < names.size(); base += kGroup) {
        const std::size_t count = std::min(kGroup, names.size() - base);
        if (FSlots.empty()) {
            std::fill_n(positions.begin() + static_cast<std::ptrdiff_t>(base), count, -1);
            continue;
        }
        for (std::size_t i = 0; i < count; ++i) {
            hashes[i] = hashOf(names[base + i]);
            slots[i] = homeOf(hashes[i]);
            __builtin_prefetch(&FSlots[slots[i]]);
        }
        // The first slot whose fingerprint matches: its line is the likely one.
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t fingerprint = fingerprintOf(hashes[i]);
            std::size_t slot = slots[i];
            while (FSlots[slot] != kEmpty && (FSlots[slot] & ~kPositionMask) != fingerprint)
                slot = nextSlot(slot);
            slots[i] = slot;
            if (FFetch && FSlots[slot] != kEmpty)
                FFetch(positionIn(FSlots[slot]));
        }
        for (std::size_t i = 0; i < count; ++i) {
            candidates[i] = FSlots[slots[i]] == kEmpty ? std::string_view{}
                                                       : FNameOf(positionIn(FSlots[slots[i]]));
            __builtin_prefetch(candidates[i].data());
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view name = names[base + i];
            std::size_t slot = slots[i];
            if (FSlots[slot] != kEmpty && !equalIgnoringCase(candidates[i], name))
                slot = slotFor(name, hashes[i], nextSlot(slot));
            positions[base + i] = positionIn(FSlots[slot]);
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
    std::array<std::string_view, kGroup> names{};
    std::array<std::uint64_t, kGroup> hashes{};
    for (int base = first; base < end; base += kGroup) {
        const int count = std::min(kGroup, end - base);
        makeRoom(base, base + count);
        for (int i = 0; i < count; ++i) {
            names[i] = FNameOf(base + i);
            hashes[i] = hashOf(names[i]);
            __builtin_prefetch(&FSlots[homeOf(hashes[i])]);
        }
        // A line without a name is never found.
        for (int i = 0; i < count; ++i)
            recorded[static_cast<std::size_t>(base + i)] =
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
