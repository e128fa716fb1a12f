#include "scores/NameIndex.h"

#include "text/CaseFold.h"

#include <stdexcept>

namespace quorvals {
namespace {

constexpr std::uint32_t kEmpty = 0;

// A slot holds a position plus one in its low bits and a few bits of the name's hash above
// them, so that most names that do not match are told apart without reading their text.
constexpr int kPositionBits = 25;
constexpr std::uint32_t kPositionMask = (std::uint32_t{1} << kPositionBits) - 1;

std::uint32_t fingerprintOf(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> (64 - (32 - kPositionBits))) << kPositionBits;
}

std::uint64_t fnv(std::string_view bytes, bool foldAscii, bool* sawNonAscii) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && sawNonAscii) {
            *sawNonAscii = true;
            return 0;
        }
        if (foldAscii && byte >= 'A' && byte <= 'Z')
            byte = static_cast<unsigned char>(byte - 'A' + 'a');
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash ^ (hash >> 29);
}

std::uint64_t foldedHash(std::string_view name) {
    bool nonAscii = false;
    const std::uint64_t hash = fnv(name, true, &nonAscii);
    return nonAscii ? fnv(caseFoldKey(name), false, nullptr) : hash;
}

} // namespace

NameIndex::NameIndex(NameOf nameOf) : FNameOf(std::move(nameOf)) {}

std::size_t NameIndex::maxPositions() {
    return kPositionMask - 1;
}

std::size_t NameIndex::slotFor(std::string_view name, std::uint64_t hash) const {
    const std::size_t mask = FSlots.size() - 1;
    const std::uint32_t fingerprint = fingerprintOf(hash);
    std::size_t slot = hash & mask;
    for (;; slot = (slot + 1) & mask) {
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
    const std::uint32_t held = FSlots[slotFor(name, foldedHash(name))];
    return static_cast<int>(held & kPositionMask) - 1;
}

bool NameIndex::insert(int position) {
    if (static_cast<std::size_t>(position) >= maxPositions())
        throw std::length_error("too many names to index");
    if ((FUsed + 1) * 2 > FSlots.size())
        grow();
    const std::string_view name = FNameOf(position);
    const std::uint64_t hash = foldedHash(name);
    const std::size_t slot = slotFor(name, hash);
    if (FSlots[slot] == kEmpty) {
        FSlots[slot] = fingerprintOf(hash) | static_cast<std::uint32_t>(position + 1);
        ++FUsed;
        return true;
    }
    return false;
}

void NameIndex::clear() {
    FSlots.clear();
    FUsed = 0;
}

void NameIndex::reserve(std::size_t names) {
    std::size_t size = 16;
    while (size < names * 2)
        size *= 2;
    if (size > FSlots.size() && FUsed == 0)
        FSlots.assign(size, kEmpty);
}

void NameIndex::grow() {
    std::vector<std::uint32_t> old(FSlots.empty() ? 16 : FSlots.size() * 2, kEmpty);
    old.swap(FSlots);
    const std::size_t mask = FSlots.size() - 1;
    for (std::uint32_t held : old) {
        if (held == kEmpty)
            continue;
        std::size_t slot = foldedHash(FNameOf(static_cast<int>((held & kPositionMask) - 1))) & mask;
        while (FSlots[slot] != kEmpty)
            slot = (slot + 1) & mask;
        FSlots[slot] = held;
    }
}

} // namespace quorvals
