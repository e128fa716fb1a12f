#include "QuizEngine.h"

#include "platform/PictureFolder.h"
#include "text/ByteSearch.h"

namespace quorvals {

QuizEngine::QuizEngine(Folder folder, QuizControls& controls, RandomSource& random,
                       SystemCalls calls)
    : FFolder(folder.path()), FControls(controls), FScoreFile(std::move(folder), std::move(calls)),
      FComposer(FScores, FScoreFile, FCatalogue, FFolder, random, controls, FChoiceButtons),
      FEvaluation(FComposer, controls, FChoiceButtons) {}

void QuizEngine::FormCreate() {
    FScoreFile.removeStaleTemporaries();
    if (FScoreFile.exists())
        FScoreFile.load(FScores);
    enterPictures();
    for (int j = 0; j < static_cast<int>(FChoiceButtons.size()); ++j)
        FChoiceButtons[j] = &FControls.choiceButton(j);
    FComposer.enterDrawableLines();
    FComposer.NextQuestion(0);
}

void QuizEngine::enterPictures() {
    // The quiz appends new pictures in the folder's order, so a file it wrote follows the
    // listing, and each name is then found at the line after the last one's. A file in any other
    // order would miss that guess every time, so the guess is only made while it holds.
    int previous = -1;
    bool inListingOrder = true;
    PictureFolder::list(FFolder, [&](const PictureFolder::Entry& entry) {
        // A name with "=" could never be found again in a name=value line, and one with a line
        // break would come back from the file as two lines.
        if (findFirstOf<'=', '\r', '\n'>(entry.name, 0) != entry.name.size())
            return;
        int position =
            inListingOrder ? FScores.indexOf(entry.name, previous + 1) : FScores.indexOf(entry.name);
        if (position < 0) {
            FScores.append(entry.name, "0");
            position = FScores.count() - 1;
        } else if (FScores.valueAt(position).empty()) {
            FScores.setValueOf(entry.name, "0");
        }
        if (entry.isRegularFile)
            FCatalogue.addPicture(FScores, position, entry.name);
        inListingOrder = position == previous + 1;
        previous = position;
    });
}

} // namespace quorvals
