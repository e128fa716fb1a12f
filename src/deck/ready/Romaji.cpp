#include "ready/Romaji.h"

#include <array>

namespace quorvals {
namespace {

// Hiragana from ぁ (U+3041) to ゖ (U+3096); katakana map onto them.
constexpr char16_t kFirstKana = u'ぁ';
constexpr std::array<const char*, 0x3096 - 0x3041 + 1> kSyllables = {
    "a",  "a",  "i",   "i",  "u",  "u",   "e",  "e",  "o",  "o", // ぁ あ ぃ い ぅ う ぇ え ぉ お
    "ka", "ga", "ki",  "gi", "ku", "gu",  "ke", "ge", "ko", "go", // か が き ぎ く ぐ け げ こ ご
    "sa", "za", "shi", "ji", "su", "zu",  "se", "ze", "so", "zo", // さ ざ し じ す ず せ ぜ そ ぞ
    "ta", "da", "chi", "ji", "",   "tsu", "zu", "te", "de", "to", // た だ ち ぢ っ つ づ て で と
    "do", "na", "ni",  "nu", "ne", "no",                          // ど な に ぬ ね の
    "ha", "ba", "pa",  "hi", "bi", "pi",  "fu", "bu", "pu", // は ば ぱ ひ び ぴ ふ ぶ ぷ
    "he", "be", "pe",  "ho", "bo", "po",                    // へ べ ぺ ほ ぼ ぽ
    "ma", "mi", "mu",  "me", "mo",                          // ま み む め も
    "ya", "ya", "yu",  "yu", "yo", "yo",                    // ゃ や ゅ ゆ ょ よ
    "ra", "ri", "ru",  "re", "ro",                          // ら り る れ ろ
    "wa", "wa", "i",   "e",  "o",  "n",   "vu", "ka", "ke", // ゎ わ ゐ ゑ を ん ゔ ゕ ゖ
};

constexpr char16_t kSmallTsu = u'っ';
constexpr char16_t kN = u'ん';
constexpr char16_t kLongMark = u'ー';

bool isSmallY(char16_t c) {
    return c == u'ゃ' || c == u'ゅ' || c == u'ょ';
}

bool isSmallVowel(char16_t c) {
    return c == u'ぁ' || c == u'ぃ' || c == u'ぅ' || c == u'ぇ' || c == u'ぉ';
}

// Katakana as hiragana; the long mark and anything that is not kana are kept.
char16_t asHiragana(char16_t c) {
    if (c >= u'ァ' && c <= u'ヶ')
        return char16_t(c - (u'ァ' - u'ぁ'));
    return c;
}

bool isKana(char16_t c) {
    return c >= kFirstKana && c <= u'ゖ';
}

} // namespace

QString romajiOf(QStringView kana) {
    QString romaji;
    bool doubleNext = false;
    for (qsizetype i = 0; i < kana.size(); ++i) {
        const char16_t c = asHiragana(kana[i].unicode());
        if (c == kLongMark) {
            if (romaji.isEmpty() || QStringLiteral("aeiou").indexOf(romaji.back()) < 0)
                return {};
            romaji += romaji.back();
            continue;
        }
        if (!isKana(c))
            return {};
        if (c == kSmallTsu) {
            doubleNext = true;
            continue;
        }
        QString syllable = QString::fromLatin1(kSyllables[std::size_t(c - kFirstKana)]);
        const char16_t next = i + 1 < kana.size() ? asHiragana(kana[i + 1].unicode()) : 0;
        if (c == kN) {
            if (next && (isKana(next) && next != kN && next != kSmallTsu) &&
                QStringLiteral("aiueoy").contains(
                    QChar::fromLatin1(kSyllables[std::size_t(next - kFirstKana)][0])))
                syllable = QStringLiteral("n'");
        } else if (isSmallY(next) && syllable.endsWith(u'i') && syllable.size() > 1) {
            // きゃ kya, しゃ sha, ちゃ cha, じゃ ja
            syllable.chop(1);
            const QString y = QString::fromLatin1(kSyllables[std::size_t(next - kFirstKana)]);
            syllable += (syllable.endsWith(QLatin1String("sh")) || syllable.endsWith(u'j') ||
                         syllable.endsWith(QLatin1String("ch")))
                            ? y.mid(1)
                            : y;
            ++i;
        } else if (isSmallVowel(next) && (syllable == u"fu" || syllable == u"vu")) {
            // ファ fa, ヴィ vi
            syllable =
                syllable.left(1) + QString::fromLatin1(kSyllables[std::size_t(next - kFirstKana)]);
            ++i;
        }
        if (doubleNext) {
            if (syllable.isEmpty() || QStringLiteral("aiueon").contains(syllable[0]))
                return {};
            romaji += syllable.startsWith(QLatin1String("ch")) ? QChar(u't') : syllable[0];
            doubleNext = false;
        }
        romaji += syllable;
    }
    return doubleNext ? QString() : romaji;
}

QString kunAnswerOf(QStringView reading) {
    return romajiOf(reading.toString().remove(u'.').remove(u'-'));
}

QString okuriganaOf(QStringView reading) {
    const qsizetype dot = reading.indexOf(u'.');
    return dot < 0 ? QString() : reading.mid(dot + 1).toString().remove(u'-');
}

} // namespace quorvals
