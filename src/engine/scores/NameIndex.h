#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace quorvals {

// Finds the first line with a given name, ignoring case, without walking the list. It keeps only
// line positions (open addressing), and asks its owner for a line's name when it compares.
class NameIndex {
public:
    using NameOf = std::function<std::string_view(int position)>;

    explicit NameIndex(NameOf nameOf);

    // Positions from 0 up to this limit can be indexed.
    static std::size_t maxPositions();

    // The position recorded for the name, or -1.
    int find(std::string_view name) const;
    // Records the position unless the name is already known; the first position keeps the name.
    // True when the position was recorded.
    bool insert(int position);
    void clear();
    // Makes room for this many names up front; only on an empty index.
    void reserve(std::size_t names);

private:
    std::size_t slotFor(std::string_view name, std::uint64_t hash) const;
    void grow();

    NameOf FNameOf;
    std::vector<std::uint32_t> FSlots;
    std::size_t FUsed = 0;
};

} // namespace quorvals
