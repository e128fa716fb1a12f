#pragma once

#include <QString>
#include <QStringView>

namespace quorvals {

// Kana in Hepburn romaji as a learner types it, lower case and without macrons: a long vowel is
// spelled as the kana spell it ("こう" -> "kou", "とお" -> "too"; katakana's "ー" repeats the
// vowel: "コーヒー" -> "koohii"). し shi, ち chi, つ tsu, ふ fu, じ and ぢ ji, ず and づ zu, を o;
// small っ doubles the next consonant ("tch" before ch); ん is "n", "n'" before a vowel or y.
// Hiragana and katakana alike. Returns an empty string when the text holds anything else.
QString romajiOf(QStringView kana);

// A KANJIDIC2 kun reading as an answer: the whole word, okurigana (after the ".") included, as
// a learner knows it ("おお.きい" -> "ookii"), without the "-" of a prefix or suffix ("-び" ->
// "bi").
QString kunAnswerOf(QStringView reading);
// The okurigana of a kun reading, the kana written after the kanji ("あ.う" -> "う"), or empty.
QString okuriganaOf(QStringView reading);

} // namespace quorvals
