#pragma once

#include <optional>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <string>
#include <vector>

namespace quorvals {

enum class PictureState { NoLine, Unreadable, NotYetLearned, InProgress, Learned };

struct PictureStatus {
    std::string name;
    PictureState state = PictureState::NoLine;
    std::optional<int> score; // for a score line that holds a number
};

struct DeckStatus {
    int learned = 0;       // score of 3 or more
    int inProgress = 0;    // 1 or 2
    int notYetLearned = 0; // 0, which the quiz's first save gives every picture it has not asked
    int noLine = 0;        // no line in scores.txt
    int unreadable = 0;    // a score that is not a number
    bool hasScoreFile = false;
    std::vector<PictureStatus> pictures; // in the folder's order
    int total() const { return learned + inProgress + notYetLearned + noLine + unreadable; }
};

// Where the pictures of a folder stand, from its scores.txt; reads only. Throws
// std::runtime_error when the folder or scores.txt cannot be read.
DeckStatus deckStatus(const std::string& folder);

// The table a learner reads: one row for each state, with a bar.
std::string statusTable(const DeckStatus& status);

// A contact sheet of the deck's pictures as the quiz shows them, each framed in the colour of
// its state with its score under it: the least known first, learned last.
QImage statusSheet(const std::string& folder, const DeckStatus& status);
// Where statusSheet puts the index'th picture of its order, and the frame colour of a state.
QRect statusSheetPicture(int index, int pictureCount);
QColor statusSheetFrame(PictureState state);
// The most pictures one sheet holds.
inline constexpr int kStatusSheetMostPictures = 2000; // about 110 MB while it is drawn

// The image format the sheet's file name asks for by its ending (progress.jpg: JPEG). Throws
// std::runtime_error naming the endings that can be written when no writer has it.
QByteArray statusSheetFormat(const std::string& path);
// Writes the sheet in the format of its name's ending, replacing the file whole or not at all.
// Throws std::runtime_error when it cannot.
void writeStatusSheet(const QImage& sheet, const std::string& path);

} // namespace quorvals
