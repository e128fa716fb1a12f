#include "scores/NameIndex.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace quorvals {
namespace {

// Names that meet ignoring case, beside names that only nearly do: a longer name that shares
// the first eight bytes, "@" and "[" beside the letters, a sign that folds to "k", Windows-1252
// letters (names that are not UTF-8).
const std::vector<std::string> kNames = {
    "Water.bmp",
    "water.BMP",
    "WATER.bmp",
    "wafer.bmp",
    "long.name.of.a.picture.bmp",
    "LONG.NAME.OF.A.PICTURE.BMP",
    "long.name.of.a.picture.bmp.",
    "@[.bmp",
    "`{.bmp",
    "\xE2\x84\xAA.bmp",
    "k.bmp",
    "\xC4.bmp",
    "\xE4.bmp",
    "\xC3\x84pfel.bmp",
    "\xC3\xA4PFEL.bmp",
    "a",
    "A",
    "ab",
    "abcdefg",
    "abcdefgh",
    "ABCDEFGHI",
    "abcdefghi",
};

// The first position of each name's group, as a walk of the list finds it.
std::vector<int> firstPositions() {
    const std::vector<std::vector<int>> groups = {
        {0, 1, 2}, {3},      {4, 5},   {6},  {7},  {8},  {9, 10},
        {11, 12},  {13, 14}, {15, 16}, {17}, {18}, {19}, {20, 21},
    };
    std::vector<int> first(kNames.size());
    for (const auto& group : groups)
        for (int position : group)
            first[static_cast<std::size_t>(position)] = group.front();
    return first;
}

TEST(NameIndex, TheFirstLineOfANameWinsUnderEveryKey) {
    const std::vector<NameIndex::Key> keys = {
        {0, 0}, {~0ull, ~0ull}, {(1ull << 61) - 1, 2}, {(1ull << 61) - 2, 0}, NameIndex::freshKey(),
    };
    const std::vector<int> first = firstPositions();
    for (const NameIndex::Key& key : keys) {
        for (bool reserved : {false, true}) {
            NameIndex index([](int position) { return std::string_view(kNames[position]); }, key);
            if (reserved)
                index.reserve(kNames.size());
            for (int position = 0; position < static_cast<int>(kNames.size()); ++position)
                EXPECT_EQ(index.insert(position), first[position] == position) << kNames[position];
            for (std::size_t i = 0; i < kNames.size(); ++i)
                EXPECT_EQ(index.find(kNames[i]), first[i]) << kNames[i] << " key " << key[0];
            std::vector<std::string_view> many; // more than one group of lookups at once
            for (int round = 0; round < 3; ++round) {
                many.insert(many.end(), kNames.rbegin(), kNames.rend());
                many.push_back("missing.bmp");
            }
            std::vector<int> each(many.size());
            index.findEach(many, each);
            for (std::size_t i = 0; i < many.size(); ++i)
                EXPECT_EQ(each[i], index.find(many[i])) << many[i];
            EXPECT_EQ(index.find("wate.bmp"), -1);
            EXPECT_EQ(index.find("long.name.of.a.picture.bm"), -1);
            EXPECT_EQ(index.find(""), -1);
        }
    }
}

// Names that one key sends to the last part of the table: they are still all found, through a
// long run of occupied slots that wraps round to the start, and the next key spreads them like
// any others.
TEST(NameIndex, NamesPiledUpUnderOneKeyStayFoundAndSpreadUnderTheNext) {
    const NameIndex::Key key = {0x243f6a8885a308d3, 0x13198a2e03707344}; // as drawn at random
    std::vector<std::string> names;
    NameIndex probe([&](int position) { return std::string_view(names[position]); }, key);
    for (int candidate = 0; names.size() < 400; ++candidate) {
        std::string name = std::to_string(candidate) + ".Pile.bmp";
        if (probe.hashOf(name) >> 57 == 127) // the last 1/128 of the table
            names.push_back(std::move(name));
    }
    NameIndex piled([&](int position) { return std::string_view(names[position]); }, key);
    for (int position = 0; position < static_cast<int>(names.size()); ++position)
        ASSERT_TRUE(piled.insert(position));
    const std::vector<std::string_view> lookups(names.begin(), names.end());
    std::vector<int> each(lookups.size());
    piled.findEach(lookups, each);
    for (int position = 0; position < static_cast<int>(names.size()); ++position) {
        ASSERT_EQ(piled.find(names[position]), position);
        ASSERT_EQ(each[static_cast<std::size_t>(position)], position);
    }

    const NameIndex other([&](int position) { return std::string_view(names[position]); },
                          {0xa4093822299f31d0, 0x082efa98ec4e6c89});
    std::map<std::uint64_t, int> parts;
    for (const std::string& name : names)
        ++parts[other.hashOf(name) >> 57];
    EXPECT_GT(parts.size(), 100u); // of 128, where random hashes fill 122; under the first key, 1
}

// The hash is evaluated several chunks a step; its value must stay the polynomial whose
// collision bound keeps crafted names apart: (length + 1) x^n + c1 x^(n-1) + ... + cn modulo
// 2^61 - 1, over the name's seven-byte chunks, little-endian.
TEST(NameIndex, HashesANameAsThePolynomialOfItsChunks) {
    constexpr std::uint64_t prime = (std::uint64_t{1} << 61) - 1;
    __extension__ using Wide = unsigned __int128;
    const auto polynomial = [](std::uint64_t point, const std::string& name) {
        std::uint64_t sum = name.size() + 1;
        for (std::size_t i = 0; i < name.size(); i += 7) {
            std::uint64_t chunk = 0;
            for (std::size_t b = 0; b < 7 && i + b < name.size(); ++b)
                chunk |= std::uint64_t{static_cast<unsigned char>(name[i + b])} << (8 * b);
            sum = static_cast<std::uint64_t>((static_cast<Wide>(sum) * point + chunk) % prime);
        }
        return sum;
    };
    std::mt19937_64 random(7);
    for (const std::uint64_t point :
         {std::uint64_t{1}, std::uint64_t{2}, prime - 1, random() % prime}) {
        // A multiplier of 1 leaves the polynomial's value as it is.
        const NameIndex index([](int) { return std::string_view(); }, {point - 1, 1});
        for (std::size_t length = 0; length <= 70; ++length) {
            std::string name(length, 'a');
            for (char& c : name) // no capitals, which folding would change
                c = "abcdefghijklmnopqrstuvwxyz0123456789 .-_~#"[random() % 42];
            ASSERT_EQ(index.hashOf(name), polynomial(point, name)) << point << " " << name;
        }
    }
}

TEST(NameIndex, AnEmptyIndexFindsNothing) {
    const NameIndex index([](int) { return std::string_view(); });
    const std::vector<std::string_view> names = {"a.bmp", ""};
    std::vector<int> positions = {7, 7};
    index.findEach(names, positions);
    EXPECT_EQ(positions, (std::vector<int>{-1, -1}));
    EXPECT_EQ(index.find("a.bmp"), -1);
}

TEST(NameIndex, DrawsAFreshKeyEachTime) {
    EXPECT_NE(NameIndex::freshKey(), NameIndex::freshKey());
}

} // namespace
} // namespace quorvals
