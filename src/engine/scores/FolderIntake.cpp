#include "scores/FolderIntake.h"

#include "PictureRules.h"
#include "scores/PictureCatalogue.h"
#include "scores/ScoreStore.h"

namespace quorvals {

FolderIntake::FolderIntake(ScoreStore& scores, PictureCatalogue& catalogue)
    : FScores(scores), FCatalogue(catalogue) {}

void FolderIntake::takeBitmap(const PictureFolder::Entry& entry) {
    if (!canHaveScoreLine(entry.name))
        return;
    FListed.push_back({FText.size(), entry.name.size(), entry.isRegularFile});
    FText.append(entry.name);
    if (FListed.size() == kGroup)
        enterGroup();
}

void FolderIntake::takeOtherEntry(const PictureFolder::OtherEntry& entry) {
    // Never a bitmap's name, so no line the group under way enters can be its line.
    if (entry.name.empty() || !canHaveScoreLine(entry.name))
        return;
    const int position = FScores.indexOf(entry.name);
    if (position >= 0 && entry.isRegularFile())
        FCatalogue.addPicture(FScores, position, entry.name);
}

void FolderIntake::finish() {
    enterGroup();
}

void FolderIntake::findGroupLines() {
    FNames.clear();
    FUnguessed.clear();
    FGuessed.assign(FListed.size(), -1);
    // The quiz appends new pictures in the folder's order, so a file it wrote follows the
    // listing: a name is then at the line after the last one found, and is checked there while
    // the last group mostly followed the file.
    int guess = FPrevious;
    for (std::size_t i = 0; i < FListed.size(); ++i) {
        FNames.emplace_back(FText.data() + FListed[i].offset, FListed[i].length);
        if (FGuessing && FScores.isFirstLineOf(guess + 1, FNames[i]))
            FGuessed[i] = ++guess;
        else
            FUnguessed.push_back(FNames[i]);
    }
    FFound.resize(FUnguessed.size());
    FScores.indexOfEach(FUnguessed, FFound);
}

// The line of the group's i-th bitmap, entered with score 0 where it has none.
int FolderIntake::lineFor(std::size_t i, std::size_t& nextFound) {
    int position = FGuessed[i] >= 0 ? FGuessed[i] : FFound[nextFound++];
    // An earlier name of the group may have been entered since: two files whose names differ
    // only in case.
    if (position < 0)
        position = FScores.indexOf(FNames[i]);
    if (position < 0) {
        FScores.append(FNames[i], "0");
        position = FScores.count() - 1;
    } else if (FScores.valueAt(position).empty()) {
        FScores.setValueOf(FNames[i], "0");
    }
    return position;
}

void FolderIntake::keepGuessingIf(std::size_t followed) {
    FGuessing = followed * 2 >= FListed.size();
}

void FolderIntake::enterGroup() {
    findGroupLines();
    std::size_t followed = 0;
    for (std::size_t i = 0, nextFound = 0; i < FListed.size(); ++i) {
        const int position = lineFor(i, nextFound);
        if (FListed[i].isRegularFile)
            FCatalogue.addPicture(FScores, position, FNames[i]);
        followed += position == FPrevious + 1 ? 1 : 0;
        FPrevious = position;
    }
    keepGuessingIf(followed);
    FListed.clear();
    FText.clear();
}

} // namespace quorvals
