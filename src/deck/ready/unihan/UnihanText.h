#pragma once

#include <QString>
#include <QStringView>

namespace quorvals {

// A quiz answer from a kDefinition: its first meaning, lower case, on one line.
//  - Parentheses are dropped with what they hold ("west(ern)" -> "west", "(Cant.) to wear" ->
//    "to wear"), so notes never become part of the answer.
//  - Meanings are separated by ";", "," and "?" ("possessive, adjectival suffix" ->
//    "possessive", "who? whom?" -> "who"); the first that is not empty is taken. When
//    parentheses held everything, their text is the meaning ("(interjection)" -> "interjection").
//  - A file name cannot carry "." or "/" in an answer: a decimal point becomes a comma ("3.3"
//    -> "3,3"), any other "." and every "!" go, "/" reads " or " ("mother/wife's sister").
//  - Runs of white space become one space; the ends are trimmed.
QString firstMeaning(QStringView definition);

// One pinyin syllable with its tone as a number at the end, ASCII wherever the input is pinyin:
// "shuǐ" -> "shui3", "de" (neutral) -> "de5", "lǜ" -> "lv4". Tone marks may be precomposed or
// combining; letters that are not pinyin are kept as they are.
QString pinyinWithToneNumber(QStringView syllable);

} // namespace quorvals
