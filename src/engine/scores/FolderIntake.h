#pragma once

#include "PictureFolder.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvals {

class PictureCatalogue;
class ScoreStore;

// Start-up's one pass over the folder's listing. Every bitmap the store does not know is entered
// with score 0; every line whose name is a regular file of the folder, whatever its ending, is
// marked as a picture that can be shown.
class FolderIntake {
public:
    FolderIntake(ScoreStore& scores, PictureCatalogue& catalogue);

    void takeBitmap(const PictureFolder::Entry& entry);
    // A file of another name is a picture only when a line names it.
    void takeOtherEntry(const PictureFolder::OtherEntry& entry);
    // Enters the bitmaps still waiting; once the listing is done.
    void finish();

private:
    // The folder's bitmaps are taken a group at a time, so that those not at the line guessed
    // for them are looked up together (see ScoreStore::indexOfEach).
    static constexpr std::size_t kGroup = 256;
    struct Listed {
        std::size_t offset, length;
        bool isRegularFile;
    };

    void enterGroup();
    void findGroupLines();
    int lineFor(std::size_t i, std::size_t& nextFound);
    void keepGuessingIf(std::size_t followed);

    ScoreStore& FScores;
    PictureCatalogue& FCatalogue;
    // The group under way: its names, one after another in one text.
    std::string FText;
    std::vector<Listed> FListed;
    std::vector<std::string_view> FNames, FUnguessed;
    std::vector<int> FGuessed, FFound;
    int FPrevious = -1; // the line of the last bitmap entered
    bool FGuessing = true;
};

} // namespace quorvals
