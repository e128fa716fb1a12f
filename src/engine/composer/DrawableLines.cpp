/*
 * Keeps the drawable store lines as one bit per line, with a running count for each 64-bit word,
 * and draws from them uniformly. enter builds the bits and counts, and clears any earlier
 * set-aside state, so it must run before any draw. draw picks a place in the list, and lineAt maps
 * it to a line through the few replacements; entered maps a place to a line by rank. Setting aside
 * only marks lines, and draw drops a marked line from the list the first time it meets one.
 */
#include "composer/DrawableLines.h"

#include "RandomSource.h"
#include "scores/PictureCatalogue.h"
#include "scores/ScoreStore.h"

#include <algorithm>
#include <bit>

namespace quorvals {

void DrawableLines::enter(const ScoreStore& store, const PictureCatalogue& catalogue) {
    const auto lines = static_cast<std::size_t>(store.count());
    // Rounds up to whole words: 130 lines take 3 words, and only 2 bits of the last one are used.
    FEntered.assign((lines + 63) / 64, 0);
    FRankBefore.assign(FEntered.size(), 0);
    FReplaced.clear();
    FSetAside.clear();
    std::uint32_t rank = 0;
    for (std::size_t word = 0; word < FEntered.size(); ++word) {
        // FRankBefore[w] counts the drawable lines in words 0 to w-1, so it starts at 0 and never
        // decreases, as upper_bound in entered requires.
        FRankBefore[word] = rank;
        std::uint64_t bits = 0;
        for (std::size_t bit = 0, position = word * 64; bit < 64 && position < lines;
             ++bit, ++position)
            if (catalogue.isDrawable(store, static_cast<int>(position)))
                bits |= std::uint64_t{1} << bit;
        FEntered[word] = bits;
        rank += static_cast<std::uint32_t>(std::popcount(bits));
    }
    FListSize = static_cast<int>(rank);
    FPictureCount = catalogue.drawableCount();
}

int DrawableLines::entered(int rank) const {
    // The last word with fewer drawable lines before it than the rank holds the line.
    const auto after =
        std::upper_bound(FRankBefore.begin(), FRankBefore.end(), static_cast<std::uint32_t>(rank));
    // upper_bound finds the first word with more lines before it than rank, so the word before it
    // holds the line. With counts {0, 40, 70} and rank 45 it gives word 1 and skips 5 bits; a word
    // with no bits never wins, because the next word has the same count.
    const auto word = static_cast<std::size_t>(after - FRankBefore.begin()) - 1;
    std::uint64_t bits = FEntered[word];
    // Each bits &= bits - 1 clears the lowest set bit, so after skip rounds the lowest bit left is
    // the line: 0b10110 with skip 1 becomes 0b10100, and countr_zero gives 2.
    for (std::uint32_t skip = static_cast<std::uint32_t>(rank) - FRankBefore[word]; skip > 0;
         --skip)
        bits &= bits - 1;
    return static_cast<int>(word * 64) + std::countr_zero(bits);
}

int DrawableLines::lineAt(int place) const {
    const auto replaced = FReplaced.find(place);
    return replaced == FReplaced.end() ? entered(place) : replaced->second;
}

int DrawableLines::firstLineOf(const ScoreStore& store, int position) const {
    return store.indexOf(store.nameAt(position), position);
}

// A line is rejected when it, or the first line of its name, is set aside. When nothing is set
// aside, the first draw is returned at once.
int DrawableLines::draw(const ScoreStore& store, RandomSource& random) {
    while (FListSize > 0) {
        const int drawn = random.draw(FListSize);
        const int position = lineAt(drawn);
        if (FSetAside.empty() ||
            (!FSetAside.contains(position) && !FSetAside.contains(firstLineOf(store, position))))
            return position;
        // Each set-aside line is dropped when first met, so the odds of the others stay even.
        const int last = FListSize - 1;
        // Swap-remove: the last place's line moves into the drawn place so the list stays
        // contiguous, and when the last place was drawn, shrinking is enough.
        if (drawn != last)
            FReplaced[drawn] = lineAt(last);
        // The last place is now past the end, so any replacement kept for it is dropped.
        FReplaced.erase(last);
        --FListSize;
    }
    return -1;
}

// insert reports false for a line already set aside, so the picture count falls once per picture,
// and only when the line is its first.
void DrawableLines::setAsideLine(const ScoreStore& store, int position) {
    if (FSetAside.insert(position).second && firstLineOf(store, position) == position)
        --FPictureCount;
}

void DrawableLines::setAsidePicture(const ScoreStore& store, std::string_view name) {
    const int first = store.indexOf(name);
    // A negative index means the name has no line, and then nothing is set aside.
    if (first >= 0)
        setAsideLine(store, first);
}

} // namespace quorvals
