#include "scores/NameIndex.h"

#include "text/CaseFold.h"

namespace quorvals {
namespace {

constexpr std::int32_t kEmpty = -1;

std::uint64_t foldedHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](unsigned char c) {
        hash ^= c;
        hash *= 1099511628211ull;
    };
    bool ascii = true;
    for (char c : name)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        for (char c : name)
            mix(static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c));
    } else {
        for (char c : caseFoldKey(name))
            mix(static_cast<unsigned char>(c));
    }
    return hash ^ (hash >> 29);
}

} // namespace

NameIndex::NameIndex(NameOf nameOf) : FNameOf(std::move(nameOf)) {}

std::size_t NameIndex::slotFor(std::string_view name) const {
    const std::size_t mask = FSlots.size() - 1;
    std::size_t slot = foldedHash(name) & mask;
    while (FSlots[slot] != kEmpty && !equalIgnoringCase(FNameOf(FSlots[slot]), name))
        slot = (slot + 1) & mask;
    return slot;
}

int NameIndex::find(std::string_view name) const {
    if (FSlots.empty())
        return -1;
    return FSlots[slotFor(name)];
}

void NameIndex::insert(int position) {
    if ((FUsed + 1) * 2 > FSlots.size())
        grow();
    const std::size_t slot = slotFor(FNameOf(position));
    if (FSlots[slot] == kEmpty) {
        FSlots[slot] = position;
        ++FUsed;
    }
}

void NameIndex::clear() {
    FSlots.clear();
    FUsed = 0;
}

void NameIndex::grow() {
    std::vector<std::int32_t> old(FSlots.empty() ? 16 : FSlots.size() * 2, kEmpty);
    old.swap(FSlots);
    for (std::int32_t position : old)
        if (position != kEmpty)
            FSlots[slotFor(FNameOf(position))] = position;
}

} // namespace quorvals
