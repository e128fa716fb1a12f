#include "evaluation/AnswerEvaluation.h"

#include "composer/QuestionComposer.h"
#include "PictureRules.h"

namespace quorvals {
AnswerEvaluation::AnswerEvaluation(QuestionComposer& composer, QuizControls& controls,
                                   const ChoiceButtons& buttons)
    : FComposer(composer), FControls(controls), FChoiceButtons(buttons) {}

void AnswerEvaluation::Button5Click() {
    if (FComposer.ended()) {
        // No question is left to judge against; the box still empties, as for every answer.
        FControls.clearGuess();
        return;
    }
    const std::string typed = FControls.guessText();
    const std::string answer = FComposer.AnswerOf(FComposer.Tag());
    if (typedAnswerMatches(typed, answer)) {
        try {
            FComposer.NextQuestion(FComposer.pendingChange());
        } catch (const SetAsideError&) {
            // The answer was taken; what is typed belongs to the question that has gone.
            FControls.clearGuess();
            throw;
        }
    } else if (!FChoiceButtons[0]->isVisible()) {
        FComposer.setPendingChange(kChoicesShown);
        for (ChoiceButton* button : FChoiceButtons)
            button->setVisible(true);
    } else {
        FComposer.setPendingChange(kMistake);
        for (ChoiceButton* button : FChoiceButtons)
            button->setVisible(typedAnswerMatches(button->caption(), answer));
    }
    // Reached only when no error came out of NextQuestion: a failed save keeps the typed text.
    FControls.clearGuess();
}

void AnswerEvaluation::Button1Click(const ChoiceButton& sender) {
    if (FComposer.ended())
        return;
    // A caption is the answer by the comparison a typed answer meets.
    if (typedAnswerMatches(sender.caption(), FComposer.AnswerOf(FComposer.Tag()))) {
        FComposer.NextQuestion(FComposer.pendingChange());
        return;
    }
    FComposer.setPendingChange(kMistake);
    FControls.setColorRed();
}

} // namespace quorvals
