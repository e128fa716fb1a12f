#include "Cloze.h"

#include <utility>
#include <vector>

namespace quorvals {
namespace {

// A field read once into a flat list: deletions open and close around the text they hold, so
// that no walk of it recurses, however deep the note nests them.
struct Token {
    enum Kind { Text, Open, Close } kind;
    QString text; // Text: the text; Open: the deletion's hint
    int number = 0;
};
using Tokens = std::vector<Token>;

// A deletion opens as "{{c" digits "::"; returns its number and moves past it.
int openingAt(const QString& text, qsizetype& at) {
    if (!QStringView(text).mid(at).startsWith(u"{{c"))
        return 0;
    qsizetype i = at + 3;
    int number = 0;
    while (i < text.size() && text[i].isDigit() && number < 100000)
        number = number * 10 + text[i++].digitValue();
    if (i == at + 3 || number == 0 || !QStringView(text).mid(i).startsWith(u"::"))
        return 0;
    at = i + 2;
    return number;
}

// Each "}}" closes the innermost open deletion, and a "::" in it starts its hint, which runs to
// the next "}}". Deletions never closed are text, as Anki shows them, and what they hold stays.
Tokens parsed(const QString& text) {
    Tokens tokens;
    struct Open {
        std::size_t token;
        qsizetype start; // of its opening, in text
        qsizetype length;
    };
    std::vector<Open> open;
    qsizetype hintStart = -1; // the innermost deletion's hint, once begun
    QString plain;
    const auto flush = [&] {
        if (!plain.isEmpty())
            tokens.push_back({Token::Text, std::exchange(plain, {}), 0});
    };
    qsizetype at = 0;
    while (at < text.size()) {
        if (hintStart >= 0) {
            const qsizetype close = text.indexOf(u"}}", at);
            if (close < 0)
                break;
            tokens[open.back().token].text = text.mid(hintStart, close - hintStart);
            tokens.push_back({Token::Close, {}, 0});
            open.pop_back();
            hintStart = -1;
            at = close + 2;
            continue;
        }
        const QStringView rest = QStringView(text).mid(at);
        if (!open.empty() && rest.startsWith(u"}}")) {
            flush();
            tokens.push_back({Token::Close, {}, 0});
            open.pop_back();
            at += 2;
            continue;
        }
        if (!open.empty() && rest.startsWith(u"::")) {
            flush();
            hintStart = at + 2;
            at = hintStart;
            continue;
        }
        const qsizetype start = at;
        if (const int number = openingAt(text, at)) {
            flush();
            open.push_back({tokens.size(), start, at - start});
            tokens.push_back({Token::Open, {}, number});
            continue;
        }
        plain += text[at++];
    }
    flush();
    if (hintStart >= 0)
        tokens.push_back({Token::Text, text.mid(hintStart - 2), 0});
    for (const Open& unclosed : open)
        tokens[unclosed.token] = {Token::Text, text.mid(unclosed.start, unclosed.length), 0};
    return tokens;
}

} // namespace

std::set<int> clozeNumbers(const QString& html) {
    std::set<int> numbers;
    for (const Token& token : parsed(html))
        if (token.kind == Token::Open)
            numbers.insert(token.number);
    return numbers;
}

ClozeCard clozeCard(const QString& html, int number) {
    QString text = html;
    text.remove(QChar(kClozeGap));
    ClozeCard card;
    // Inside a gap, deletions are filled in; `depth` counts those still open in it.
    int depth = 0;
    QString answer;
    for (const Token& token : parsed(text)) {
        QString& out = depth > 0 ? answer : card.question;
        if (token.kind == Token::Text) {
            out += token.text;
        } else if (token.kind == Token::Open) {
            if (depth > 0) {
                ++depth;
            } else if (token.number == number) {
                depth = 1;
                card.question += QChar(kClozeGap);
                card.hints.append(token.text);
            }
        } else if (depth > 0 && --depth == 0) {
            card.answers.append(std::exchange(answer, {}));
        }
    }
    return card;
}

} // namespace quorvals
