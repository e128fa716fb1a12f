#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace quorvals {

// Finds the first line with a given name, ignoring case, without walking the list. It keeps only
// line positions (open addressing), and asks its owner for a line's name when it compares.
//
// Names are hashed under a key drawn afresh for every index, so a deck whose names were chosen
// to fall into a few slots under one key spreads out under the next.
class NameIndex {
public:
    using NameOf = std::function<std::string_view(int position)>;
    // nameOf for many positions at once, an empty name for -1; it may fetch them all into the
    // cache before it reads any. Without it, nameOf serves.
    using NamesOf =
        std::function<void(std::span<const int> positions, std::span<std::string_view> names)>;
    using Key = std::array<std::uint64_t, 2>;

    explicit NameIndex(NameOf nameOf, NamesOf namesOf = {});
    // Every key gives the same answers; only where the names lie in the table differs.
    NameIndex(NameOf nameOf, Key key, NamesOf namesOf = {});

    // From the system's random source.
    static Key freshKey();
    // Positions from 0 up to this limit can be indexed.
    static std::size_t maxPositions();

    // The keyed hash of the name's case-folded form: names equal ignoring case hash alike.
    std::uint64_t hashOf(std::string_view name) const;
    // The position recorded for the name, or -1.
    int find(std::string_view name) const;
    // The same for many names at once, faster than one by one when the table is larger than the
    // cache: each step runs over a group of names before the next, so their memory is fetched
    // together.
    void findEach(std::span<const std::string_view> names, std::span<int> positions) const;
    // Records the position unless the name is already known; the first position keeps the name.
    // True when the position was recorded.
    bool insert(int position);
    // insert for the positions from `first` up to `end`, in order, skipping those without a name;
    // marks in `recorded`, by position, those it recorded. Faster than one by one for a large
    // table.
    void insertEach(int first, int end, std::vector<bool>& recorded);
    void clear();
    // Makes room for this many names up front; only on an empty index.
    void reserve(std::size_t names);

private:
    std::size_t homeOf(std::uint64_t hash) const;
    std::size_t nextSlot(std::size_t slot) const {
        return slot + 1 == FSlots.size() ? 0 : slot + 1;
    }
    // The first slot from `from` on that is empty or holds the fingerprint.
    std::size_t probe(std::size_t from, std::uint32_t fingerprint) const;
    // The name's slot, or the empty slot that ends its run, searching from `from` on.
    std::size_t slotFor(std::string_view name, std::uint64_t hash, std::size_t from) const;
    // Grows the table, if need be, for the positions from `first` up to `end`.
    void makeRoom(int first, int end);
    // Records the position under its name's hash unless the name is already known.
    bool enter(int position, std::string_view name, std::uint64_t hash);
    void resize(std::size_t slots);

    void namesOf(std::span<const int> positions, std::span<std::string_view> names) const;

    NameOf FNameOf;
    NamesOf FNamesOf;
    std::uint64_t FPoint;      // where the names' polynomial is evaluated
    std::uint64_t FMultiplier; // odd: spreads the value over the table
    std::vector<std::uint32_t> FSlots;
    std::size_t FUsed = 0;
};

} // namespace quorvals
