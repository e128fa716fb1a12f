#include "lists/ClozeText.h"

#include "Cloze.h"

namespace quorvals {

ClozeText clozeText(const QString& field, int number, bool html) {
    const auto read = [html](const QString& text) {
        return html ? fieldContentOfHtml(text) : fieldContentOfText(text);
    };
    ClozeText out;
    const ClozeCard cloze = clozeCard(field, number);
    if (cloze.answers.isEmpty()) {
        out.problem = "the note has no deletion c" + std::to_string(number);
        return out;
    }
    // Anki's image occlusion hides shapes of a picture, named in its deletions.
    if (cloze.answers.front().startsWith(QLatin1String("image-occlusion:"))) {
        out.problem = "an image occlusion card: its deletions are shapes of a picture, not text";
        return out;
    }
    // The text is made plain with its gaps marked, then the gaps are written in, so that no
    // rule of the markup reads their brackets.
    int gap = 0;
    for (const QChar c : read(cloze.question).text) {
        if (c != QChar(kClozeGap)) {
            out.text += c;
            continue;
        }
        const QString hint = gap < cloze.hints.size() ? read(cloze.hints[gap]).answer : QString();
        out.text += "[" + (hint.isEmpty() ? QStringLiteral("...") : hint) + "]";
        ++gap;
    }
    QStringList answers;
    for (const QString& answer : cloze.answers)
        answers.append(read(answer).answer);
    answers.removeAll(QString());
    out.answer = answers.join(QLatin1String(", "));
    if (out.answer.isEmpty())
        out.problem = "the deletion c" + std::to_string(number) + " is empty";
    return out;
}

} // namespace quorvals
