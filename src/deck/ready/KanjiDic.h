#pragma once

#include <map>
#include <optional>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace quorvals {

struct Kanji {
    QString literal;
    int frequency = 0; // its rank among the 2,500 most used in newspapers; 0 when not among them
    int grade = 0;     // 1-6 Kyōiku, 8 the rest of the Jōyō, 9-10 Jinmeiyō; 0 none
    int jlpt = 0;      // the old Japanese-Language Proficiency Test level, 4 (easiest) to 1; 0 none
    QStringList on;    // katakana, in the order of the file
    QStringList kun;   // hiragana, "." before okurigana, "-" for a prefix or suffix
    std::map<QString, QStringList> meanings; // by language: "en", "fr", "es", "pt"
};

inline constexpr const char* kKanjidicPath = "/usr/share/edict/kanjidic2.xml.gz";

// What of each character is kept; the rest is read and checked, not stored. A deck asks one
// thing of each kanji, and keeping the others costs most of the reading's time and memory.
struct KanjidicWanted {
    std::optional<QString> meaningsIn; // only that language's meanings, none for an empty one
    bool firstMeaningOnly = false;     // of each language kept
    bool readings = true;
};

// Every character of KANJIDIC2 (gzip-compressed XML, as Debian's kanjidic-xml installs it), in
// the order of the file. Throws std::runtime_error with a message naming the file when it is
// missing, damaged or not KANJIDIC2.
std::vector<Kanji> readKanjidic(const std::string& path = kKanjidicPath,
                                const KanjidicWanted& wanted = {});

} // namespace quorvals
