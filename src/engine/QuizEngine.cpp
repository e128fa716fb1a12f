/*
 * Builds the quiz engine on a picture folder, with the score file, question composer and answer
 * evaluation sharing the engine's scores, catalogue and choice-button array. FormCreate sets
 * everything up in a fixed order: an interrupted save is finished, scores are loaded, the folder's
 * pictures are taken in, the button array is filled from the controls, and only then does the
 * composer prepare lines and pose the first question.
 */
#include "QuizEngine.h"

#include "PictureFolder.h"
#include "scores/FolderIntake.h"

#include <vector>

namespace quorvals {

QuizEngine::QuizEngine(Folder folder, QuizControls& controls, RandomSource& random,
                       SystemCalls calls)
    : FControls(controls), FScoreFile(std::move(folder), std::move(calls)),
      FComposer(FScores, FScoreFile, FCatalogue, random, controls, FChoiceButtons),
      FEvaluation(FComposer, controls, FChoiceButtons) {}

void QuizEngine::FormCreate() {
    FScoreFile.finishCutShortSave();
    FScoreFile.load(FScores);
    enterPictures();
    // The composer was handed this array at construction; it is filled before the composer first
    // uses it below.
    for (int j = 0; j < static_cast<int>(FChoiceButtons.size()); ++j)
        FChoiceButtons[j] = &FControls.choiceButton(j);
    FComposer.enterDrawableLines();
    FComposer.NextQuestion(0);
}

void QuizEngine::enterPictures() {
    FolderIntake intake(FScores, FCatalogue);
    // What saves cut short left behind is found in the same listing: a second one would cost
    // as much as the first in a large folder.
    std::vector<std::string> staleTemporaries;
    PictureFolder::list(
        FScoreFile.folder(),
        [&intake](const PictureFolder::Entry& entry) { intake.takeBitmap(entry); },
        [&](const PictureFolder::OtherEntry& entry) {
            // Stale temporaries are only collected here and removed once the listing and intake
            // are done.
            if (entry.name.starts_with('.') && ScoreFile::isStaleTemporary(entry.name))
                staleTemporaries.emplace_back(entry.name);
            else
                intake.takeOtherEntry(entry);
        });
    intake.finish();
    for (const std::string& name : staleTemporaries)
        FScoreFile.removeStaleTemporary(name);
}

} // namespace quorvals
