#include "Cloze.h"

#include <memory>
#include <vector>

namespace quorvals {
namespace {

struct Node {
    QString text;   // plain text, when number is 0
    int number = 0; // a deletion's number
    std::vector<Node> content;
    QString hint;
};
using Nodes = std::vector<Node>;

enum class Stop { End, Close, Hint };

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

Stop parse(const QString& text, qsizetype& at, bool inside, Nodes& out) {
    QString plain;
    const auto flush = [&] {
        if (!plain.isEmpty())
            out.push_back({plain, 0, {}, {}});
        plain.clear();
    };
    while (at < text.size()) {
        const QStringView rest = QStringView(text).mid(at);
        if (inside && rest.startsWith(u"}}")) {
            flush();
            return Stop::Close;
        }
        if (inside && rest.startsWith(u"::")) {
            flush();
            return Stop::Hint;
        }
        const qsizetype start = at;
        if (const int number = openingAt(text, at)) {
            Node deletion{{}, number, {}, {}};
            Stop stop = parse(text, at, true, deletion.content);
            if (stop == Stop::Hint) {
                const qsizetype close = text.indexOf(u"}}", at + 2);
                if (close >= 0) {
                    deletion.hint = text.mid(at + 2, close - at - 2);
                    at = close;
                    stop = Stop::Close;
                }
            }
            if (stop == Stop::Close) {
                flush();
                at += 2;
                out.push_back(std::move(deletion));
                continue;
            }
            // Never closed: Anki shows such text as it stands.
            at = start;
            plain += text.mid(start, 3);
            at += 3;
            continue;
        }
        plain += text[at++];
    }
    flush();
    return Stop::End;
}

Nodes parsed(const QString& html) {
    Nodes nodes;
    qsizetype at = 0;
    parse(html, at, false, nodes);
    return nodes;
}

void collectNumbers(const Nodes& nodes, std::set<int>& numbers) {
    for (const Node& node : nodes) {
        if (node.number)
            numbers.insert(node.number);
        collectNumbers(node.content, numbers);
    }
}

QString filledIn(const Nodes& nodes) {
    QString text;
    for (const Node& node : nodes)
        text += node.number ? filledIn(node.content) : node.text;
    return text;
}

QString withGaps(const Nodes& nodes, int number, ClozeCard& card) {
    QString text;
    for (const Node& node : nodes) {
        if (node.number == number) {
            text += QChar(kClozeGap);
            card.hints.append(node.hint);
            card.answers.append(filledIn(node.content));
        } else {
            text += node.number ? withGaps(node.content, number, card) : node.text;
        }
    }
    return text;
}

} // namespace

std::set<int> clozeNumbers(const QString& html) {
    std::set<int> numbers;
    collectNumbers(parsed(html), numbers);
    return numbers;
}

ClozeCard clozeCard(const QString& html, int number) {
    QString text = html;
    text.remove(QChar(kClozeGap));
    ClozeCard card;
    card.question = withGaps(parsed(text), number, card);
    return card;
}

} // namespace quorvals
