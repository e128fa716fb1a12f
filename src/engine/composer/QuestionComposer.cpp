/*
 * Runs the question cycle over a working set of pictures. NextQuestion records the answered
 * picture's score. compose then retires learned or failing pictures, refills the set from
 * DrawableLines through PickCandidate, picks kOptionCount distinct slots, loads one picture and
 * captions the buttons. Failures to convert a score, load a picture or flush a save are collected
 * in FFailures during one NextQuestion and thrown together. When too few pictures remain, endQuiz
 * ends the quiz. enterDrawableLines must run before the first NextQuestion.
 */
#include "composer/QuestionComposer.h"

#include "AtomicFile.h"
#include "IntegerText.h"
#include "QuizError.h"
#include "RandomSource.h"
#include "scores/PictureCatalogue.h"
#include "scores/ScoreFile.h"
#include "scores/ScoreStore.h"

#include <algorithm>
#include <array>

namespace quorvals {

QuestionComposer::QuestionComposer(ScoreStore& scores, const ScoreFile& scoreFile,
                                   const PictureCatalogue& catalogue, RandomSource& random,
                                   QuizControls& controls, const ChoiceButtons& buttons)
    : FScores(scores), FScoreFile(scoreFile), FCatalogue(catalogue), FRandom(random),
      FControls(controls), FChoiceButtons(buttons) {}

void QuestionComposer::enterDrawableLines() {
    FDrawable.enter(FScores, FCatalogue);
}

void QuestionComposer::recordResult(const std::string& name, int score, int change) {
    // The name came from the store, so its line exists. A save that fails takes the change back,
    // so that memory agrees with the file and the answer that finally saves counts once.
    const ScoreStore::LineBackup before = FScores.backUp(FScores.indexOf(name));
    // The sum is clamped below at 0: a score of 0 with a change of -1 stores "0".
    FScores.setValueOf(name, integerToText(std::max(0, saturatingAdd(score, change))));
    try {
        FScoreFile.save(FScores);
    } catch (const UnflushedError& error) {
        // The file holds the new score: the answer counts, and the quiz moves on.
        noteFailure(error);
    } catch (...) {
        FScores.restore(before);
        throw;
    }
}

void QuestionComposer::noteFailure(const QuizError& error) {
    FFailures.emplace_back(error.what());
}

// A score text that does not convert is noted as a failure rather than thrown, so that the caller
// can set its picture or line aside and go on.
std::optional<int> QuestionComposer::scoreIn(std::string_view text) {
    try {
        return textToInteger(text);
    } catch (const QuizError& error) {
        noteFailure(error);
        return std::nullopt;
    }
}

void QuestionComposer::setAsidePicture(int position) {
    // The name is read before removeAt, which shifts the later positions down by one.
    FDrawable.setAsidePicture(FScores, FWorkingSet.at(position));
    FWorkingSet.removeAt(position);
}

void QuestionComposer::NextQuestion(int change) {
    FFailures.clear();
    // An empty working set means no question was composed yet, so only compose runs.
    if (!FWorkingSet.isEmpty()) {
        const std::string answered = FWorkingSet.at(FTag);
        if (const std::optional<int> score = scoreIn(FScores.valueOf(answered)))
            recordResult(answered, *score, change);
        else
            setAsidePicture(FTag);
    }

    const bool composed = compose();
    if (!composed) {
        endQuiz();
        FFailures.push_back("Too few pictures: found " + std::to_string(FDrawable.pictureCount()) +
                            " in this folder, and the quiz needs at least " +
                            std::to_string(kOptionCount));
        // A lone failure is the too-few message itself, thrown as a plain QuizError. Otherwise
        // every message goes out in one SetAsideError, with composed false.
        if (FFailures.size() == 1)
            throw QuizError(FFailures.front());
    }
    if (!FFailures.empty())
        throw SetAsideError(std::move(FFailures), composed);
}

// Leaves the window as a start-up with too few pictures does, so that nothing on show looks like
// a question still to answer.
void QuestionComposer::endQuiz() {
    FEnded = true;
    FWorkingSet.clear();
    FTag = 0;
    FPendingChange = 0;
    FControls.showNoPicture();
    for (ChoiceButton* button : FChoiceButtons) {
        button->setCaption(kDesignCaption);
        button->setVisible(true);
    }
}

void QuestionComposer::retire() {
    // The loop walks backwards so that removeAt never shifts a position still to be visited.
    for (int k = FWorkingSet.count() - 1; k >= 0; --k) {
        const std::optional<int> score = scoreIn(FScores.valueOf(FWorkingSet.at(k)));
        if (!score)
            setAsidePicture(k);
        else if (*score >= kLearnedScore)
            FWorkingSet.removeAt(k);
    }
}

// Retires, refills and shows a question; a picture that fails to load is set aside and another
// question composed. False when too few pictures are left, with the controls untouched.
bool QuestionComposer::compose() {
    for (;;) {
        retire();
        if (FDrawable.pictureCount() < kOptionCount)
            return false;
        // Fills up to kWorkingSetSize pictures, or to every drawable picture when fewer remain.
        while (FWorkingSet.count() < std::min(kWorkingSetSize, FDrawable.pictureCount()))
            if (std::optional<std::string> name = PickCandidate())
                FWorkingSet.append(std::move(*name));
        // PickCandidate may set lines aside and lower pictureCount, so the check is made again.
        if (FDrawable.pictureCount() < kOptionCount)
            return false;

        std::array<int, kOptionCount> slots{};
        // Rejection sampling: i advances only when the new slot differs from every earlier one.
        // The loop ends only when the working set holds at least kOptionCount names.
        for (int i = 0; i < kOptionCount;) {
            slots[i] = FRandom.draw(FWorkingSet.count());
            if (std::find(slots.begin(), slots.begin() + i, slots[i]) == slots.begin() + i)
                ++i;
        }

        // The shown picture is one of the captioned slots, so its answer is always on a button.
        FTag = slots[FRandom.draw(kOptionCount)];
        const std::string& shown = FWorkingSet.at(FTag);
        try {
            const Folder& folder = FScoreFile.folder();
            FControls.loadPicture(folder, FCatalogue.fileNameOf(FScores, folder, shown));
        } catch (const QuizError& error) {
            noteFailure(error);
            setAsidePicture(FTag);
            // Setting aside removed the shown picture, so the loop retires and refills again
            // before composing.
            continue;
        }

        for (int j = 0; j < kOptionCount; ++j) {
            FChoiceButtons[j]->setCaption(AnswerOf(slots[j]));
            // Buttons start hidden, since AnswerEvaluation reads the question's phase from the
            // first button's visibility.
            FChoiceButtons[j]->setVisible(false);
        }
        FPendingChange = kFreshPendingChange;
        return true;
    }
}

std::optional<std::string> QuestionComposer::PickCandidate() {
    // Stops once every drawable picture is in play, because no draw could then return a new one.
    while (FWorkingSet.count() < FDrawable.pictureCount()) {
        const int i = FDrawable.draw(FScores, FRandom);
        if (i < 0)
            break;
        std::string name(FScores.nameAt(i));
        // A line whose name is already in play, in any case, is skipped but stays drawable.
        if (FWorkingSet.contains(name))
            continue;
        const std::optional<int> score = scoreIn(FScores.valueAt(i));
        if (!score) {
            FDrawable.setAsideLine(FScores, i);
            continue;
        }
        if (*score < kLearnedScore)
            return name;
        // A learned picture comes back one time in kReadmissionOdds, with its score lowered in the
        // store; the file gets the new score at the next save.
        if (FRandom.draw(kReadmissionOdds) == 0) {
            FScores.setValueAt(i, kReadmissionScore);
            return name;
        }
    }
    return std::nullopt;
}

// An index out of range throws QuizError through WorkingSet::at.
std::string QuestionComposer::AnswerOf(int index) const {
    return answerTextOf(FWorkingSet.at(index));
}

} // namespace quorvals
