#pragma once

#include "QuizControls.h"

#include <string>
#include <string_view>

namespace quorvals {

class QuestionComposer;

// Judges typed answers and choices. The question's phase is read off the controls: the choices
// are showing exactly when Button1 is visible.
class AnswerEvaluation {
public:
    static constexpr int kChoicesShown = 0;
    static constexpr int kMistake = -1;

    AnswerEvaluation(QuestionComposer& composer, QuizControls& controls,
                     const ChoiceButtons& buttons);

    // A typed answer, confirmed with Go or Enter.
    void Button5Click();
    // A click on one of the four choice buttons.
    void Button1Click(const ChoiceButton& sender);

private:
    QuestionComposer& FComposer;
    QuizControls& FControls;
    const ChoiceButtons& FChoiceButtons;
};

} // namespace quorvals
