/*
 * Builds a kanji deck from KANJIDIC2. The dictionary is read on a worker thread while Qt starts
 * and a font is chosen. Kanji are then filtered by grade and JLPT level, ordered by frequency, and
 * turned into picture text and answer pairs for makeReadyDeck. English meaning answers prefer the
 * reviewed learner table, which a function-local static holds after its first read.
 */
#include "commands/JapaneseCommand.h"

#include "commands/ReadyDeckCommand.h"
#include "drawing/CardPainter.h"
#include "LearnerMeanings.h"
#include "ready/Romaji.h"
#include "UnihanText.h"
#include "writing/TerminalLine.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <QFontDatabase>
#include <unistd.h>

namespace quorvals {

extern const std::string_view kJapaneseMeaningsText;

const std::unordered_map<char32_t, LearnerMeaning>& japaneseMeanings() {
    // A function-local static is initialised once, on the first call, even if threads race to it;
    // later calls return the same table.
    static const auto table = readLearnerMeanings(kJapaneseMeaningsText);
    return table;
}

namespace {

// Without the list toUcs4 makes: this is asked of every kanji of the file.
char32_t firstCodePoint(const QString& text) {
    if (text.isEmpty())
        return 0;
    // A code point beyond the Basic Multilingual Plane takes two QChars, a high then a low
    // surrogate; they are joined here rather than returning half a pair.
    if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

} // namespace

std::vector<RankedEntry> rankedKanji(const std::vector<Kanji>& kanjidic,
                                     const JapaneseRequest& request) {
    // A grade or JLPT level of 0 in the request means that filter is off.
    std::vector<const Kanji*> chosen;
    for (const Kanji& kanji : kanjidic)
        if ((request.grade == 0 || kanji.grade == request.grade) &&
            (request.jlpt == 0 || kanji.jlpt == request.jlpt))
            chosen.push_back(&kanji);
    // A frequency of 0 means unranked and sorts as INT_MAX, so unranked kanji go last. The stable
    // sort keeps dictionary order among equals: frequencies 5, 0, 2 come out as 2, 5, 0.
    std::stable_sort(chosen.begin(), chosen.end(), [](const Kanji* a, const Kanji* b) {
        return (a->frequency ? a->frequency : INT_MAX) < (b->frequency ? b->frequency : INT_MAX);
    });
    std::vector<RankedEntry> ranked;
    ranked.reserve(chosen.size());
    for (const Kanji* kanji : chosen) {
        QString text = kanji->literal;
        QString answer;
        switch (request.answer) {
        case KanjiAnswer::Meaning:
            // The reviewed table is used only for English; otherwise the first listed meaning in
            // the requested language is used, through firstMeaning.
            if (const auto reviewed = japaneseMeanings().find(firstCodePoint(kanji->literal));
                request.language == QLatin1String("en") && reviewed != japaneseMeanings().end())
                answer = reviewed->second.answer;
            else if (const auto found = kanji->meanings.find(request.language);
                     found != kanji->meanings.end() && !found->second.isEmpty())
                answer = firstMeaning(found->second.front());
            break;
        case KanjiAnswer::On:
            // Only the first on reading is used, romanised; a kanji without one gets an empty
            // answer.
            if (!kanji->on.isEmpty())
                answer = romajiOf(kanji->on.front());
            break;
        case KanjiAnswer::Kun:
            // The word is drawn whole, its okurigana after the kanji: 会う asks for "au".
            if (!kanji->kun.isEmpty()) {
                answer = kunAnswerOf(kanji->kun.front());
                text += okuriganaOf(kanji->kun.front());
            }
            break;
        }
        ranked.push_back({std::move(text), answer});
    }
    return ranked;
}

// Returns the first family from this fixed preference order that is installed, matched
// case-insensitively, or an empty name if none is.
QString japaneseFamilyOf(const QStringList& installed) {
    for (const char* family : {"Noto Sans CJK JP", "Noto Serif CJK JP", "Source Han Sans JP",
                               "IPAexGothic", "IPAGothic", "TakaoGothic", "VL Gothic"})
        if (installed.contains(QLatin1String(family), Qt::CaseInsensitive))
            return QLatin1String(family);
    return {};
}

QString kanjiFamily(const QString& requested) {
    return requested.isEmpty() ? japaneseFamilyOf(QFontDatabase::families()) : requested;
}

int makeJapaneseDeck(const JapaneseRequest& request, const std::function<void()>& startQt) {
    // Reading the dictionary takes longest; the fonts load meanwhile. Only what the answer is
    // made of is kept: rankedKanji asks for the first meaning, or the readings.
    const bool meaning = request.answer == KanjiAnswer::Meaning;
    // The language is passed only for a meaning deck, and the last flag is set only for a reading
    // deck, so the reader keeps just what rankedKanji will use.
    const KanjidicWanted wanted{meaning ? request.language : QString(QLatin1String("")), true,
                                !meaning};
    std::future<std::vector<Kanji>> reading =
        std::async(std::launch::async,
                   [path = request.kanjidic, wanted] { return readKanjidic(path, wanted); });
    if (startQt)
        startQt();
    CardPainter painter(kanjiFamily(request.font));
    // Called only for its side effect: the learner table is read while the dictionary is still
    // loading.
    if (meaning)
        japaneseMeanings(); // read meanwhile too
    const std::vector<Kanji> kanjidic = awaitReading(reading, "KANJIDIC2", request.options.quiet);
    const std::vector<RankedEntry> ranked = rankedKanji(kanjidic, request);
    // An empty result means the grade and level filters matched nothing, which is reported instead
    // of making an empty deck.
    if (ranked.empty())
        throw std::runtime_error("KANJIDIC2 has no kanji of that grade and level");
    return makeReadyDeck(ranked, request.answer == KanjiAnswer::Meaning, request.first,
                         request.count, "kanji", "kanji", painter, request.folder, request.options);
}

} // namespace quorvals
