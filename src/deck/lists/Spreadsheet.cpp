/*
 * Guesses the layout of a .csv list from its first record: which separator it uses, and whether
 * that row names the columns rather than holding a card.
 */
#include "lists/Spreadsheet.h"

#include <set>

namespace quorvals {

QChar spreadsheetSeparator(QByteArrayView bytes) {
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    // A quote flips the quoted state, so a comma inside "a,b" is not counted; a line end outside
    // quotes ends the first record, and one inside quotes does not.
    for (const char c : bytes) {
        if (c == '"')
            quoted = !quoted; // "" inside quotes turns it off and on again
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted)
            commas += c == ',', semicolons += c == ';', tabs += c == '\t';
    }
    // Tabs must outnumber both others strictly, and a tie of semicolons with commas gives a comma:
    // "a;b,c;d" counts 2 semicolons to 1 comma and gives ';'.
    if (tabs > commas && tabs > semicolons)
        return '\t';
    return semicolons > commas ? ';' : ',';
}

bool isHeaderRow(const QStringList& cells, const Columns& columns) {
    static const std::set<QString> names = {
        "front",    "back",        "question", "answer",  "term",     "definition", "word",
        "words",    "translation", "meaning",  "text",    "picture",  "image",      "prompt",
        "response", "card",        "notes",    "note",    "tags",     "hint",       "comment",
        "example",  "reading",     "kanji",    "hanzi",   "pinyin",   "kana",       "native",
        "foreign",  "english",     "german",   "french",  "spanish",  "italian",    "portuguese",
        "chinese",  "japanese",    "korean",   "russian", "dutch",    "latin",      "deutsch",
        "français", "español",     "side 1",   "side 2",  "category", "source",     "target"};
    // The names --columns gives, found in the row, make it the header whatever else it holds.
    const auto holds = [&](const Column& column) {
        return !column.name.isEmpty() && cells.contains(column.name, Qt::CaseInsensitive);
    };
    if (holds(columns.text) && holds(columns.answer))
        return true;
    int named = 0;
    for (const QString& cell : cells) {
        const QString name = cell.trimmed();
        if (name.isEmpty())
            continue;
        // One nonblank cell that is not a known word makes the row a card, and a lone known word
        // is not enough: "Front,Back" is a header, but "Front,Elephant" and "Front" are not.
        if (!names.count(name.toLower()))
            return false;
        ++named;
    }
    return named >= 2;
}

} // namespace quorvals
