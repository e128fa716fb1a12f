#pragma once

#include "composer/DrawableLines.h"
#include "composer/WorkingSet.h"
#include "PictureRules.h"
#include "QuizControls.h"
#include "QuizError.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvals {

class PictureCatalogue;
class RandomSource;
class ScoreFile;
class ScoreStore;

// What NextQuestion raises after pictures failed to load or scores failed to convert, or a save
// put the new score in place but failed to flush it: every such failure, in the order met, each
// picture or line at most once in a run since it is set aside. The question was composed again
// without them, unless too few pictures were left: then the last message says so, as at start-up.
class SetAsideError : public QuizError {
public:
    SetAsideError(std::vector<std::string> messages, bool questionComposed)
        : QuizError(messages.front()), FMessages(std::move(messages)),
          FQuestionComposed(questionComposed) {}
    const std::vector<std::string>& messages() const { return FMessages; }
    // Whether a new question is on show.
    bool questionComposed() const { return FQuestionComposed; }

private:
    std::vector<std::string> FMessages;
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
    // Throws QuizError when too few pictures are left to ask a question; the quiz has then ended.
    void NextQuestion(int change);
    // A picture name from the store that is not in play; none when every picture left is.
    std::optional<std::string> PickCandidate();
    std::string AnswerOf(int index) const;

    const WorkingSet& workingSet() const { return FWorkingSet; }
    int Tag() const { return FTag; }
    int pendingChange() const { return FPendingChange; }
    void setPendingChange(int change) { FPendingChange = change; }
    // Too few pictures were left: no question is on show, nor will be in this run.
    bool ended() const { return FEnded; }

private:
    void recordResult(const std::string& name, int score, int change);
    bool compose();
    void retire();
    void setAsidePicture(int position);
    std::optional<int> scoreIn(std::string_view text);
    void noteFailure(const QuizError& error);
    void endQuiz();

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
    bool FEnded = false;
    std::vector<std::string> FFailures; // met by the NextQuestion under way
};

} // namespace quorvals
