#include "evaluation/AnswerEvaluation.h"

#include "composer/QuestionComposer.h"

namespace quorvals {

AnswerEvaluation::AnswerEvaluation(QuestionComposer& composer, QuizControls& controls,
                                   const ChoiceButtons& buttons)
    : FComposer(composer), FControls(controls), FChoiceButtons(buttons) {}

void AnswerEvaluation::Button5Click() {
    const std::string typed = FControls.guessText();
    const std::string answer = FComposer.AnswerOf(FComposer.Tag());
    if (typed == answer) {
        FComposer.NextQuestion(FComposer.pendingChange());
    } else if (!FChoiceButtons[0]->isVisible()) {
        FComposer.setPendingChange(kChoicesShown);
        for (ChoiceButton* button : FChoiceButtons)
            button->setVisible(true);
    } else {
        FComposer.setPendingChange(kMistake);
        for (ChoiceButton* button : FChoiceButtons)
            button->setVisible(button->caption() == answer);
    }
    // Reached only when no error came out of NextQuestion: a failed save keeps the typed text.
    FControls.clearGuess();
}

void AnswerEvaluation::Button1Click(const ChoiceButton& sender) {
    if (sender.caption() == FComposer.AnswerOf(FComposer.Tag())) {
        FComposer.NextQuestion(FComposer.pendingChange());
        return;
    }
    FComposer.setPendingChange(kMistake);
    FControls.setColorRed();
}

} // namespace quorvals
