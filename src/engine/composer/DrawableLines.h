#pragma once

#include <string_view>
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

    std::vector<int> FLines;           // drawable, or set aside and not yet met by a draw
    std::unordered_set<int> FSetAside; // set-aside lines; a first line stands for its picture
    int FPictureCount = 0;
};

} // namespace quorvals
