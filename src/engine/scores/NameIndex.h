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

    // The position recorded for the name, or -1.
    int find(std::string_view name) const;
    // Records the position unless the name is already known; the first position keeps the name.
    void insert(int position);
    void clear();

private:
    std::size_t slotFor(std::string_view name) const;
    void grow();

    NameOf FNameOf;
    std::vector<std::int32_t> FSlots;
    std::size_t FUsed = 0;
};

} // namespace quorvals
