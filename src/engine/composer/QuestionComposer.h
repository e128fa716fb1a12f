#pragma once

#include "composer/DrawableLines.h"
#include "composer/WorkingSet.h"
#include "PictureRules.h"
#include "QuizControls.h"
#include "QuizError.h"

#include <optional>
#include <string>

namespace quorvals {

class PictureCatalogue;
class RandomSource;
class ScoreFile;
class ScoreStore;

// What NextQuestion raises after a picture failed to load or a score failed to convert, or a save
// put the new score in place but failed to flush it: the first such failure. The failing picture
// or line was set aside, and the question composed again without it, unless too few pictures
// were left.
class SetAsideError : public QuizError {
public:
    SetAsideError(const std::string& message, bool questionComposed)
        : QuizError(message), FQuestionComposed(questionComposed) {}
    // Whether a new question is on show.
    bool questionComposed() const { return FQuestionComposed; }

private:
    bool FQuestionComposed;
};

// Records the answered question, keeps fifteen pictures in play and composes the next question.
class QuestionComposer {
public:
    static constexpr int kReadmissionOdds = 5;
    static constexpr const char* kReadmissionScore = "2";
    static constexpr int kFreshPendingChange = 1;

    QuestionComposer(ScoreStore& scores, const ScoreFile& scoreFile,
                     const PictureCatalogue& catalogue, RandomSource& random,
                     QuizControls& controls, const ChoiceButtons& buttons);

    // Takes the lines questions are drawn from; once the pictures have been entered.
    void enterDrawableLines();
    void NextQuestion(int change);
    // A picture name from the store that is not in play; none when every picture left is.
    std::optional<std::string> PickCandidate();
    std::string AnswerOf(int index) const;

    const WorkingSet& workingSet() const { return FWorkingSet; }
    int Tag() const { return FTag; }
    int pendingChange() const { return FPendingChange; }
    void setPendingChange(int change) { FPendingChange = change; }

private:
    void recordResult(const std::string& name, int score, int change);
    bool compose();
    void retire();
    void setAsidePicture(int position);
    std::optional<int> scoreIn(std::string_view text);
    void noteFailure(const QuizError& error);

    ScoreStore& FScores;
    const ScoreFile& FScoreFile;
    const PictureCatalogue& FCatalogue;
    RandomSource& FRandom;
    QuizControls& FControls;
    const ChoiceButtons& FChoiceButtons;

    DrawableLines FDrawable;
    WorkingSet FWorkingSet;
    int FTag = 0;
    int FPendingChange = 0;
    std::optional<std::string> FFailure; // the first failure met by the NextQuestion under way
};

} // namespace quorvals
