#pragma once

#include "composer/QuestionComposer.h"
#include "evaluation/AnswerEvaluation.h"
#include "QuizControls.h"
#include "scores/PictureCatalogue.h"
#include "scores/ScoreFile.h"
#include "scores/ScoreStore.h"

#include <string>

namespace quorvals {

class RandomSource;

// The quiz without its window: the score store, the question composer and the answer
// evaluation over one folder, reaching the window only through QuizControls. Its owner holds the
// folder's lock (FolderLock) while it runs.
class QuizEngine {
public:
    QuizEngine(Folder folder, QuizControls& controls, RandomSource& random,
               SystemCalls calls = SystemCalls::real());

    // Start-up: loads the scores, enters new pictures, clears away what saves cut short left and
    // composes the first question.
    void FormCreate();
    void Button5Click() { FEvaluation.Button5Click(); }
    void Button1Click(const ChoiceButton& sender) { FEvaluation.Button1Click(sender); }

    const ScoreStore& scores() const { return FScores; }
    const QuestionComposer& composer() const { return FComposer; }

private:
    void enterPictures();

    QuizControls& FControls;
    ScoreStore FScores;
    ScoreFile FScoreFile;
    PictureCatalogue FCatalogue;
    ChoiceButtons FChoiceButtons{};
    QuestionComposer FComposer;
    AnswerEvaluation FEvaluation;
};

} // namespace quorvals
