#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorvals {

class PictureCatalogue;
class RandomSource;
class ScoreStore;

// The store lines a question can be drawn from: those that name a picture that can be shown.
// Draws go straight to them, so the lines of pictures gone from the folder cost nothing. A
// picture or line that fails while playing is set aside: never drawn again, kept in the store.
class DrawableLines {
public:
    // Takes every drawable line of the store; once the pictures have been entered.
    void enter(const ScoreStore& store, const PictureCatalogue& catalogue);
    // How many pictures, distinct ignoring case, can still be drawn.
    int pictureCount() const { return FPictureCount; }
    // A drawable line's position, each one equally likely; -1 when none is left.
    int draw(const ScoreStore& store, RandomSource& random);
    // A line whose score fails. The first line of its name holds the picture's score, so
    // setting that one aside sets the whole picture aside.
    void setAsideLine(const ScoreStore& store, int position);
    // A drawable picture that fails: none of its lines is drawn again.
    void setAsidePicture(const ScoreStore& store, std::string_view name);

private:
    int firstLineOf(const ScoreStore& store, int position) const;
    // The line at this place of the list drawn from.
    int lineAt(int place) const;
    // The drawable line with this many drawable lines before it.
    int entered(int rank) const;

    // The list drawn from is the drawable lines in store order, less those met set aside by a
    // draw, each of which was replaced by the list's last. Entered as one bit a line and a count
    // a word, it takes a few bits a line instead of an int; only the rare replacements are kept
    // one by one.
    std::vector<std::uint64_t> FEntered;    // a bit for each line: drawable at start
    std::vector<std::uint32_t> FRankBefore; // drawable lines in the words before each word
    std::unordered_map<int, int> FReplaced; // place in the list: the line moved there
    int FListSize = 0;
    std::unordered_set<int> FSetAside; // set-aside lines; a first line stands for its picture
    int FPictureCount = 0;
};

} // namespace quorvals
