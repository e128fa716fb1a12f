/*
 * Parses the compiled-in learners' table into a map from a simplified character to its answer,
 * optional traditional form and jyutping reading. readLearnerMeanings walks the text one line at a
 * time and skips blank lines and lines starting with '#'. It throws on the first malformed or
 * repeated entry, naming that entry's line. learnerMeanings parses the table on its first call and
 * returns the same map after that.
 */
#include "LearnerMeanings.h"

#include <QRegularExpression>
#include <QStringList>
#include <string>

namespace quorvals {

extern const std::string_view kLearnerMeaningsText;

namespace {

constexpr const char* kForm = "not CHARACTER<TAB>ANSWER[<TAB>TRADITIONAL][<TAB>JYUTPING]";

// One code point, as written in the table's first field.
bool singleCharacter(const QString& text, char32_t& character) {
    const QList<uint> ucs4 = text.toUcs4();
    if (ucs4.size() != 1)
        return false;
    character = ucs4.front();
    return true;
}

} // namespace

std::unordered_map<char32_t, LearnerMeaning> readLearnerMeanings(std::string_view text) {
    std::unordered_map<char32_t, LearnerMeaning> table;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // With no newline left, the rest of the text is the last line, and the text empties so the
        // loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        QStringList fields = QString::fromUtf8(line.data(), qsizetype(line.size())).split(u'\t');
        // A field starting with '#' opens a trailing comment, so it and all later fields are
        // dropped before the count is checked: "好\tgood\t#note" leaves two fields.
        for (qsizetype i = 0; i < fields.size(); ++i)
            if (fields[i].startsWith(u'#')) {
                fields.resize(i);
                break;
            }
        const auto fail = [&](const std::string& why) {
            throw std::runtime_error("line " + std::to_string(lineNumber) + ": " + why);
        };
        char32_t character = 0;
        if (fields.size() < 2 || fields.size() > 4 || !singleCharacter(fields[0], character) ||
            fields[1].isEmpty())
            fail(kForm);
        // An answer of "-" is stored empty, which marks the character as left out of meaning
        // decks.
        LearnerMeaning meaning{fields[1] == u"-" ? QString() : fields[1], {}, {}};
        // The optional fields are told apart by their form: a character, or a reading.
        static const QRegularExpression reading(QStringLiteral("^[a-z]+[1-6]$"));
        for (qsizetype i = 2; i < fields.size(); ++i) {
            char32_t traditional = 0;
            // A traditional form is taken only before any reading, so "好\tgood\thou2\t好" fails. A
            // second character or a second reading fails too.
            if (meaning.traditional.isEmpty() && meaning.jyutping.isEmpty() &&
                singleCharacter(fields[i], traditional))
                meaning.traditional = fields[i];
            else if (meaning.jyutping.isEmpty() && reading.match(fields[i]).hasMatch())
                meaning.jyutping = fields[i];
            else
                fail(kForm);
        }
        // emplace keeps the first entry, so a repeat is reported instead of silently replacing it.
        if (!table.emplace(character, std::move(meaning)).second)
            fail(fields[0].toStdString() + " twice");
    }
    return table;
}

const std::unordered_map<char32_t, LearnerMeaning>& learnerMeanings() {
    // A function-local static is built once, and its initialisation is thread-safe. If parsing
    // throws, the static stays unbuilt and the next call parses again.
    static const auto table = readLearnerMeanings(kLearnerMeaningsText);
    return table;
}

} // namespace quorvals
