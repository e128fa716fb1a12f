#pragma once

#include <QString>
#include <vector>

namespace quorvals {

struct ChineseCharacter {
    QString character;
    QString meaning; // firstMeaning of kDefinition; empty when the character has none
    QString pinyin;  // the most frequent reading, as pinyinWithToneNumber writes it
};

// The simplified characters (those with a kTGH entry) ranked by the summed counts of kHanyuPinlu,
// most frequent first. Equal counts, and the characters no count covers (about two thirds),
// go by their number in the table of general standard characters, which lists common ones first.
// Reads Unihan_Readings.txt.bz2 and Unihan_OtherMappings.txt.bz2 from the folder. Throws
// std::runtime_error with a clear user-facing message (naming the file) when the database is
// missing or unreadable.
std::vector<ChineseCharacter>
rankedChineseCharacters(const QString& unihanFolder = QStringLiteral("/usr/share/unicode"));

} // namespace quorvals
