/*
 * Turns a card field, given as HTML or plain text, into its shown text, its answer and the image
 * sources of its HTML; fromPlain drops each "[sound:...]" tag, trims the text and collapses
 * whitespace in the answer.
 */
#include "FieldText.h"

#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace quorvals {
namespace {

FieldContent fromPlain(QString text) {
    static const QRegularExpression sound(QStringLiteral("\\[sound:[^\\]]*\\]"));
    text.remove(sound);
    FieldContent content;
    content.text = text.trimmed();
    content.answer = content.text.simplified();
    return content;
}

} // namespace

FieldContent fieldContentOfHtml(const QString& html) {
    FieldContent content = fromPlain(QTextDocumentFragment::fromHtml(html).toPlainText());
    static const QRegularExpression image(
        QStringLiteral("<img\\b[^>]*\\bsrc\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto match = image.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // The three groups are a double-quoted, single-quoted and bare src; the first non-empty
        // one is kept, so an empty src adds nothing.
        for (int group = 1; group <= 3; ++group)
            if (found.capturedLength(group) > 0) {
                content.images.append(found.captured(group));
                break;
            }
    }
    return content;
}

FieldContent fieldContentOfText(const QString& text) {
    return fromPlain(text);
}

} // namespace quorvals
