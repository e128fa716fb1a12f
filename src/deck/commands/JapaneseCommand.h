#pragma once

#include "LearnerMeanings.h"
#include "ready/KanjiDic.h"
#include "ready/ReadyDeck.h"
#include "writing/DeckWriter.h"

#include <functional>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace quorvals {

enum class KanjiAnswer { Meaning, On, Kun };

struct JapaneseRequest {
    int first = 1;
    int count = 100;
    int grade = 0; // 1-6, or 0 for every grade
    int jlpt = 0;  // 1-4, or 0 for every level
    KanjiAnswer answer = KanjiAnswer::Meaning;
    QString language = QStringLiteral("en"); // of the meaning: en, fr, es or pt
    QString font;
    std::string kanjidic = kKanjidicPath; // by its bytes, as every path
    std::string folder;
    WriteOptions options;
};

// The kanji a deck draws from, most used first: by newspaper frequency, those without one after
// them in the order of the file; only those of the grade and level asked for. The answer is
// the first meaning in the language (as firstMeaning words it), or the first on or kun reading
// in romaji; empty when there is none.
std::vector<RankedEntry> rankedKanji(const std::vector<Kanji>& kanjidic,
                                     const JapaneseRequest& request);

// The reviewed English meanings (japanese-meanings.txt, compiled in), by kanji; KANJIDIC2's
// first meaning stands for the others.
const std::unordered_map<char32_t, LearnerMeaning>& japaneseMeanings();

// The installed face that draws kanji in their Japanese forms, most wanted first, or empty:
// a Chinese face draws 直, 骨 or 写 as Chinese prints them.
QString japaneseFamilyOf(const QStringList& installed);
// The family a kanji deck draws in: the one asked for, else the installed Japanese face, else
// none, so that the painter takes the first face that has the characters.
QString kanjiFamily(const QString& requested);

// `count` pictures from rank `first` on, passing over the kanji the deck cannot ask (and, in a
// meaning deck, those whose answer a picture before them or in the folder has already).
// `startQt` as for makeChineseDeck.
int makeJapaneseDeck(const JapaneseRequest& request, const std::function<void()>& startQt = {});

} // namespace quorvals
