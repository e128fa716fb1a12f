#pragma once

#include "composer/WorkingSet.h"
#include "QuizControls.h"

#include <string>

namespace quorvals {

class PictureCatalogue;
class RandomSource;
class ScoreFile;
class ScoreStore;

// The answer a picture name asks for: the text between its first and second full stop.
std::string answerTextOf(std::string_view pictureName);

// Records the answered question, keeps fifteen pictures in play and composes the next question.
class QuestionComposer {
public:
    static constexpr int kWorkingSetSize = 15;
    static constexpr int kLearnedScore = 3;
    static constexpr int kReadmissionOdds = 5;
    static constexpr const char* kReadmissionScore = "2";
    static constexpr int kOptionCount = 4;
    static constexpr int kFreshPendingChange = 1;

    QuestionComposer(ScoreStore& scores, const ScoreFile& scoreFile,
                     const PictureCatalogue& catalogue, const std::string& folder,
                     RandomSource& random, QuizControls& controls, const ChoiceButtons& buttons);

    void NextQuestion(int change);
    std::string PickCandidate();
    std::string AnswerOf(int index) const;

    const WorkingSet& workingSet() const { return FWorkingSet; }
    int Tag() const { return FTag; }
    int pendingChange() const { return FPendingChange; }
    void setPendingChange(int change) { FPendingChange = change; }

private:
    void recordResult(const std::string& name, int change);
    int scoreOf(const std::string& name) const;

    ScoreStore& FScores;
    const ScoreFile& FScoreFile;
    const PictureCatalogue& FCatalogue;
    const std::string& FFolder;
    RandomSource& FRandom;
    QuizControls& FControls;
    const ChoiceButtons& FChoiceButtons;

    WorkingSet FWorkingSet;
    int FTag = 0;
    int FPendingChange = kFreshPendingChange;
};

} // namespace quorvals
