#include "scores/NameIndex.h"

#include "text/CaseFold.h"

#include <algorithm>
#include <bit>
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

std::uint32_t fingerprintOf(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash & ~(~std::uint64_t{0} << (32 - kPositionBits)))
           << kPositionBits;
}

// SipHash-1-3: a keyed hash that names chosen without the key cannot make collide.
class SipHash {
public:
    explicit SipHash(const NameIndex::Key& key)
        : v0(key[0] ^ 0x736f6d6570736575ull), v1(key[1] ^ 0x646f72616e646f6dull),
          v2(key[0] ^ 0x6c7967656e657261ull), v3(key[1] ^ 0x7465646279746573ull) {}

    void absorb(std::uint64_t word) {
        v3 ^= word;
        round();
        v0 ^= word;
    }
    std::uint64_t finish(std::uint64_t tail, std::size_t length) {
        absorb(tail | (static_cast<std::uint64_t>(length) << 56));
        v2 ^= 0xff;
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }

private:
    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    std::uint64_t v0, v1, v2, v3;
};

// The hash of the bytes, folded as ASCII on the way when `fold`; false when a byte is not ASCII.
bool hashWords(const NameIndex::Key& key, std::string_view bytes, bool fold, std::uint64_t& hash) {
    SipHash sip(key);
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = wordFrom(bytes, i);
        if (fold) {
            if (word & kNonAsciiBits)
                return false;
            word = foldAsciiWord(word);
        }
        sip.absorb(word);
    }
    std::uint64_t tail = wordFrom(bytes, i);
    if (fold) {
        if (tail & kNonAsciiBits)
            return false;
        tail = foldAsciiWord(tail);
    }
    hash = sip.finish(tail, bytes.size());
    return true;
}

} // namespace

NameIndex::NameIndex(NameOf nameOf) : NameIndex(std::move(nameOf), freshKey()) {}

NameIndex::NameIndex(NameOf nameOf, Key key) : FNameOf(std::move(nameOf)), FKey(key) {}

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
    std::uint64_t hash = 0;
    // Almost every name is ASCII, folded word by word; any other is hashed by its folded key.
    if (!hashWords(FKey, name, true, hash))
        hashWords(FKey, caseFoldKey(name), false, hash);
    return hash;
}

std::size_t NameIndex::homeOf(std::uint64_t hash) const {
    // The hash's high half scaled to the table, so the table needs no power-of-two size.
    return static_cast<std::size_t>(((hash >> 32) * FSlots.size()) >> 32);
}

std::size_t NameIndex::slotFor(std::string_view name, std::uint64_t hash) const {
    const std::uint32_t fingerprint = fingerprintOf(hash);
    for (std::size_t slot = homeOf(hash);; slot = slot + 1 == FSlots.size() ? 0 : slot + 1) {
        const std::uint32_t held = FSlots[slot];
        if (held == kEmpty)
            return slot;
        if ((held & ~kPositionMask) == fingerprint &&
            equalIgnoringCase(FNameOf(static_cast<int>((held & kPositionMask) - 1)), name))
            return slot;
    }
}

int NameIndex::find(std::string_view name) const {
    if (FSlots.empty())
        return -1;
    const std::uint32_t held = FSlots[slotFor(name, hashOf(name))];
    return static_cast<int>(held & kPositionMask) - 1;
}

bool NameIndex::insert(int position) {
    if (static_cast<std::size_t>(position) >= maxPositions())
        throw std::length_error("too many names to index");
    if ((FUsed + 1) * 100 > FSlots.size() * kMaxFillPercent)
        resize(std::max(kMinSlots, FSlots.size() * 2));
    const std::string_view name = FNameOf(position);
    const std::uint64_t hash = hashOf(name);
    const std::size_t slot = slotFor(name, hash);
    if (FSlots[slot] != kEmpty)
        return false;
    FSlots[slot] = fingerprintOf(hash) | static_cast<std::uint32_t>(position + 1);
    ++FUsed;
    return true;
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
        const auto hash = hashOf(FNameOf(static_cast<int>((held & kPositionMask) - 1)));
        std::size_t slot = homeOf(hash);
        while (FSlots[slot] != kEmpty)
            slot = slot + 1 == FSlots.size() ? 0 : slot + 1;
        FSlots[slot] = held;
    }
}

} // namespace quorvals
