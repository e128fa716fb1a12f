#pragma once

#include "QuizControls.h"

#include <string>
#include <string_view>

namespace quorvals {

class QuestionComposer;

// Whether a typed answer is the answer: the same bytes, or, where both are valid UTF-8, the same
// text once both are in Unicode normalisation form C, so that a name stored decomposed can be
// typed. Letter case, blanks and every other character count.
bool typedAnswerMatches(std::string_view typed, std::string_view answer);
// What that comparison sees of an answer: its normalisation form C where it is valid UTF-8, else
// its bytes. Two answers match exactly when these are equal.
std::string comparedFormOf(std::string_view answer);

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
