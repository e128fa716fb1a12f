/*
 * Turns Unihan text fields into quiz values. firstMeaning cuts a kDefinition down to its first
 * meaning as a file-name-ready answer: it strips parentheses with withoutParentheses, splits on
 * separators in firstMeaningOf, and cleans each piece with answerOf. pinyinWithToneNumber rewrites
 * a tone-marked syllable by looking each character up in kToneMarks and appending the tone as a
 * digit.
 */
#include "UnihanText.h"

#include <algorithm>
#include <array>

namespace quorvals {
namespace {

// An unmatched ')' is dropped without taking depth below zero, so "a) b" keeps "a b". An unclosed
// '(' drops everything after it.
QString withoutParentheses(QStringView text) {
    QString kept;
    int depth = 0;
    for (const QChar c : text) {
        if (c == u'(')
            ++depth;
        else if (c == u')')
            depth = depth > 0 ? depth - 1 : 0;
        else if (depth == 0)
            kept += c;
    }
    return kept;
}

// One meaning as an answer: no character a picture's file name cannot carry, one line, lower case.
QString answerOf(QStringView meaning) {
    QString answer;
    answer.reserve(meaning.size());
    for (qsizetype i = 0; i < meaning.size(); ++i) {
        const QChar c = meaning[i];
        // A dot is kept, as a comma, only between two digits: "3.3" becomes "3,3", while the dot
        // of "etc." is dropped.
        if (c == u'.') {
            const bool decimalPoint = i > 0 && i + 1 < meaning.size() && meaning[i - 1].isDigit() &&
                                      meaning[i + 1].isDigit();
            if (decimalPoint)
                answer += u',';
        } else if (c == u'/') {
            answer += QStringLiteral(" or ");
        } else if (c != u'!') {
            answer += c;
        }
    }
    // Each in the buffer of the last: this is asked of every entry of a dictionary.
    return std::move(answer).simplified().toLower();
}

QString firstMeaningOf(QStringView text) {
    qsizetype start = 0;
    // i runs one past the end so the last piece is tried like the others. For "who? whom?" the
    // piece "who" is returned at the first '?'. Empty pieces, as in ",,x", just move start past
    // their separator.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u';' && text[i] != u',' && text[i] != u'?')
            continue;
        QString answer = answerOf(text.sliced(start, i - start));
        if (!answer.isEmpty())
            return answer;
        start = i + 1;
    }
    return {};
}

// A marked character, the letter written in its place (0 for a combining mark, which adds no
// letter), and its tone digit ('5' for ü, which carries no tone).
struct ToneMark {
    char16_t marked;
    char16_t base;
    char tone;
};

// Composed pinyin letters, then the marks no composed letter carries (as on m̀ or ê̄); ü is
// written v, as pinyin keyboards type it.
constexpr std::array kToneMarks{
    ToneMark{u'ā', u'a', '1'},   ToneMark{u'á', u'a', '2'},   ToneMark{u'ǎ', u'a', '3'},
    ToneMark{u'à', u'a', '4'},   ToneMark{u'ē', u'e', '1'},   ToneMark{u'é', u'e', '2'},
    ToneMark{u'ě', u'e', '3'},   ToneMark{u'è', u'e', '4'},   ToneMark{u'ī', u'i', '1'},
    ToneMark{u'í', u'i', '2'},   ToneMark{u'ǐ', u'i', '3'},   ToneMark{u'ì', u'i', '4'},
    ToneMark{u'ō', u'o', '1'},   ToneMark{u'ó', u'o', '2'},   ToneMark{u'ǒ', u'o', '3'},
    ToneMark{u'ò', u'o', '4'},   ToneMark{u'ū', u'u', '1'},   ToneMark{u'ú', u'u', '2'},
    ToneMark{u'ǔ', u'u', '3'},   ToneMark{u'ù', u'u', '4'},   ToneMark{u'ǖ', u'v', '1'},
    ToneMark{u'ǘ', u'v', '2'},   ToneMark{u'ǚ', u'v', '3'},   ToneMark{u'ǜ', u'v', '4'},
    ToneMark{u'ü', u'v', '5'},   ToneMark{u'ḿ', u'm', '2'},   ToneMark{u'ń', u'n', '2'},
    ToneMark{u'ň', u'n', '3'},   ToneMark{u'ǹ', u'n', '4'},   ToneMark{u'\u0304', 0, '1'},
    ToneMark{u'\u0301', 0, '2'}, ToneMark{u'\u030C', 0, '3'}, ToneMark{u'\u0300', 0, '4'},
};

} // namespace

QString firstMeaning(QStringView definition) {
    // Most have no parentheses to take out, and nothing to copy.
    if (!definition.contains(u'(') && !definition.contains(u')'))
        return firstMeaningOf(definition);
    // When parentheses held all the text, as in "(interjection)", stripping leaves nothing. The
    // retry then removes only the brackets and keeps their text.
    QString meaning = firstMeaningOf(withoutParentheses(definition));
    if (meaning.isEmpty()) {
        QString unbracketed = definition.toString();
        unbracketed.remove(u'(').remove(u')');
        meaning = firstMeaningOf(unbracketed);
    }
    return meaning;
}

QString pinyinWithToneNumber(QStringView syllable) {
    QString letters;
    char tone = '5';
    // NFC composes a letter and its combining mark into the table's precomposed letter where
    // Unicode has one. Marks left combining, as on m̀, match the rows with base 0 and only set the
    // tone.
    for (const QChar c : syllable.toString().normalized(QString::NormalizationForm_C)) {
        const auto mark = std::find_if(kToneMarks.begin(), kToneMarks.end(),
                                       [c](const ToneMark& m) { return m.marked == c.unicode(); });
        if (mark == kToneMarks.end()) {
            letters += c;
            continue;
        }
        if (mark->base != 0)
            letters += QChar(mark->base);
        // The ü row's '5' writes v without clearing a tone already found, so "lǜ" gives "lv4" and
        // "lü" gives "lv5". When several marks occur, the last one that carries a tone wins.
        if (mark->tone != '5')
            tone = mark->tone;
    }
    // With no tone mark found, the syllable keeps the neutral '5': "de" becomes "de5".
    return letters + QLatin1Char(tone);
}

} // namespace quorvals
