#include "LearnerMeanings.h"

#include <QStringList>
#include <string>

namespace quorvals {

extern const std::string_view kLearnerMeaningsText;

namespace {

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
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        QStringList fields = QString::fromUtf8(line.data(), qsizetype(line.size())).split(u'\t');
        for (qsizetype i = 0; i < fields.size(); ++i)
            if (fields[i].startsWith(u'#')) {
                fields.resize(i);
                break;
            }
        const auto fail = [&](const std::string& why) {
            throw std::runtime_error("line " + std::to_string(lineNumber) + ": " + why);
        };
        char32_t character = 0;
        char32_t traditional = 0;
        if (fields.size() < 2 || fields.size() > 3 || !singleCharacter(fields[0], character) ||
            fields[1].isEmpty() || (fields.size() == 3 && !singleCharacter(fields[2], traditional)))
            fail("not CHARACTER<TAB>ANSWER[<TAB>TRADITIONAL]");
        LearnerMeaning meaning{fields[1] == u"-" ? QString() : fields[1],
                               fields.size() == 3 ? fields[2] : QString()};
        if (!table.emplace(character, std::move(meaning)).second)
            fail(fields[0].toStdString() + " twice");
    }
    return table;
}

const std::unordered_map<char32_t, LearnerMeaning>& learnerMeanings() {
    static const auto table = readLearnerMeanings(kLearnerMeaningsText);
    return table;
}

} // namespace quorvals
