#include "evaluation/AnswerEvaluation.h"

#include "composer/QuestionComposer.h"

#include <optional>
#include <QString>
#include <QStringDecoder>

namespace quorvals {
namespace {

std::optional<QString> composedForm(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text.normalized(QString::NormalizationForm_C);
}

} // namespace

bool typedAnswerMatches(std::string_view typed, std::string_view answer) {
    if (typed == answer)
        return true;
    const std::optional<QString> t = composedForm(typed), a = composedForm(answer);
    return t && a && *t == *a;
}

std::string comparedFormOf(std::string_view answer) {
    const std::optional<QString> composed = composedForm(answer);
    return composed ? composed->toStdString() : std::string(answer);
}

AnswerEvaluation::AnswerEvaluation(QuestionComposer& composer, QuizControls& controls,
                                   const ChoiceButtons& buttons)
    : FComposer(composer), FControls(controls), FChoiceButtons(buttons) {}

void AnswerEvaluation::Button5Click() {
    const std::string typed = FControls.guessText();
    const std::string answer = FComposer.AnswerOf(FComposer.Tag());
    if (typedAnswerMatches(typed, answer)) {
        try {
            FComposer.NextQuestion(FComposer.pendingChange());
        } catch (const SetAsideError& error) {
            // The answer was taken; what is typed belongs to the question that has gone.
            if (error.questionComposed())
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
