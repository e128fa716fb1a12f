#include "QuizEngine.h"

#include "platform/PictureFolder.h"

namespace quorvals {

QuizEngine::QuizEngine(std::string folder, QuizControls& controls, RandomSource& random,
                       SystemCalls calls)
    : FFolder(std::move(folder)), FControls(controls), FScoreFile(FFolder, std::move(calls)),
      FComposer(FScores, FScoreFile, FCatalogue, FFolder, random, controls, FChoiceButtons),
      FEvaluation(FComposer, controls, FChoiceButtons) {}

void QuizEngine::FormCreate() {
    if (FScoreFile.exists())
        FScoreFile.load(FScores);
    enterPictures();
    for (int j = 0; j < static_cast<int>(FChoiceButtons.size()); ++j)
        FChoiceButtons[j] = &FControls.choiceButton(j);
    FComposer.NextQuestion(0);
}

void QuizEngine::enterPictures() {
    PictureFolder::list(FFolder, [this](const PictureFolder::Entry& entry) {
        // A name with "=" could never be found again in a name=value line.
        if (entry.name.find('=') != std::string_view::npos)
            return;
        if (FScores.valueOf(entry.name).empty())
            FScores.setValueOf(entry.name, "0");
        if (entry.isRegularFile)
            FCatalogue.addPicture(FScores, entry.name);
    });
}

} // namespace quorvals
