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
    // The quiz appends new pictures in the folder's order, so the file mostly follows it.
    int previous = -1;
    PictureFolder::list(FFolder, [this, &previous](const PictureFolder::Entry& entry) {
        // A name with "=" could never be found again in a name=value line, and one with a line
        // break would come back from the file as two lines.
        if (findFirstOf<'=', '\r', '\n'>(entry.name, 0) != entry.name.size())
            return;
        int position = FScores.indexOf(entry.name, previous + 1);
        if (position < 0) {
            FScores.append(entry.name, "0");
            position = FScores.count() - 1;
        } else if (FScores.valueAt(position).empty()) {
            FScores.setValueOf(entry.name, "0");
        }
        if (entry.isRegularFile)
            FCatalogue.addPicture(FScores, position, entry.name);
        previous = position;
    });
}

} // namespace quorvals
