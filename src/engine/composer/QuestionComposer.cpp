#include "composer/QuestionComposer.h"

#include "platform/RandomSource.h"
#include "QuizError.h"
#include "scores/PictureCatalogue.h"
#include "scores/ScoreFile.h"
#include "scores/ScoreStore.h"
#include "text/IntegerText.h"

#include <algorithm>
#include <array>

namespace quorvals {

QuestionComposer::QuestionComposer(ScoreStore& scores, const ScoreFile& scoreFile,
                                   const PictureCatalogue& catalogue, const std::string& folder,
                                   RandomSource& random, QuizControls& controls,
                                   const ChoiceButtons& buttons)
    : FScores(scores), FScoreFile(scoreFile), FCatalogue(catalogue), FFolder(folder),
      FRandom(random), FControls(controls), FChoiceButtons(buttons) {}

int QuestionComposer::scoreOf(const std::string& name) const {
    return textToInteger(FScores.valueOf(name));
}

void QuestionComposer::recordResult(const std::string& name, int change) {
    const int score = std::max(0, saturatingAdd(scoreOf(name), change));
    // The name came from the store, so its line exists. A save that fails takes the change back,
    // so that memory agrees with the file and the answer that finally saves counts once.
    const ScoreStore::LineBackup before = FScores.backUp(FScores.indexOf(name));
    FScores.setValueOf(name, integerToText(score));
    try {
        FScoreFile.save(FScores);
    } catch (...) {
        FScores.restore(before);
        throw;
    }
}

void QuestionComposer::NextQuestion(int change) {
    if (!FWorkingSet.isEmpty())
        recordResult(FWorkingSet.at(FTag), change);

    for (int k = FWorkingSet.count() - 1; k >= 0; --k)
        if (scoreOf(FWorkingSet.at(k)) >= kLearnedScore)
            FWorkingSet.removeAt(k);

    const int pictures = FCatalogue.drawableCount();
    if (pictures < kOptionCount)
        throw QuizError("Too few pictures: found " + std::to_string(pictures) +
                        " in this folder, and the quiz needs at least " +
                        std::to_string(kOptionCount));
    while (FWorkingSet.count() < std::min(kWorkingSetSize, pictures))
        FWorkingSet.append(PickCandidate());

    std::array<int, kOptionCount> slots{};
    for (int i = 0; i < kOptionCount;) {
        slots[i] = FRandom.draw(FWorkingSet.count());
        if (std::find(slots.begin(), slots.begin() + i, slots[i]) == slots.begin() + i)
            ++i;
    }

    FTag = slots[FRandom.draw(kOptionCount)];
    const std::string& shown = FWorkingSet.at(FTag);
    FControls.loadPicture(FFolder + "/" + FCatalogue.fileNameOf(FScores, FFolder, shown));

    for (int j = 0; j < kOptionCount; ++j) {
        FChoiceButtons[j]->setCaption(AnswerOf(slots[j]));
        FChoiceButtons[j]->setVisible(false);
    }
    FPendingChange = kFreshPendingChange;
}

std::string QuestionComposer::PickCandidate() {
    for (;;) {
        const int i = FRandom.draw(FScores.count());
        if (!FCatalogue.isDrawable(FScores, i))
            continue;
        std::string name(FScores.nameAt(i));
        if (FWorkingSet.contains(name))
            continue;
        if (textToInteger(FScores.valueAt(i)) < kLearnedScore)
            return name;
        if (FRandom.draw(kReadmissionOdds) == 0) {
            FScores.setValueAt(i, kReadmissionScore);
            return name;
        }
    }
}

std::string answerTextOf(std::string_view pictureName) {
    std::string_view s = pictureName;
    if (const std::size_t dot = s.find('.'); dot != std::string_view::npos)
        s.remove_prefix(dot + 1);
    if (const std::size_t dot = s.find('.'); dot != std::string_view::npos)
        s = s.substr(0, dot);
    return std::string(s);
}

std::string QuestionComposer::AnswerOf(int index) const {
    return answerTextOf(FWorkingSet.at(index));
}

} // namespace quorvals
