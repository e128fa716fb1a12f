#pragma once

#include <QString>
#include <string>
#include <vector>

namespace quorvals {

struct ChineseCharacter {
    QString character;
    // The learners' table's answer (empty where it leaves the character out), else firstMeaning
    // of kDefinition; empty when there is none.
    QString meaning;
    // The most frequent reading, as pinyinWithToneNumber writes it; the erhua suffix "r" is never
    // taken for a character's reading.
    QString pinyin;
    // The learners' table's reading of its meaning, else the first reading of kCantonese (a
    // traditional form without one takes its simplified form's). Empty when none.
    QString jyutping;
};

enum class ChineseScript { Simplified, Traditional };

// The simplified characters (those with a kTGH entry) ranked by the summed counts of kHanyuPinlu,
// most frequent first. Equal counts, and the characters no count covers (about two thirds),
// go by their number in the table of general standard characters, which lists common ones first.
// Reads Unihan_Readings.txt.bz2 and Unihan_OtherMappings.txt.bz2 from the folder.
//
// Traditional: the same ranks in their traditional forms (kTraditionalVariant, from
// Unihan_Variants.txt.bz2: the learners' table's form, else the first that differs, else the
// character itself), a form reached twice kept at its first rank. Characters no count covers are
// ranked by the kFrequency of their traditional form (Unihan_DictionaryLikeData.txt.bz2) first.
//
// Throws std::runtime_error with a clear user-facing message (naming the file) when the database
// is missing or unreadable.
std::vector<ChineseCharacter>
rankedChineseCharacters(const std::string& unihanFolder = "/usr/share/unicode",
                        ChineseScript script = ChineseScript::Simplified);

} // namespace quorvals
