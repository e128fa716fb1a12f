// quorvals-deck chinese: the most used Chinese characters, from the Unihan database.

#include "commands/ChineseCommand.h"

#include "commands/ReadyDeckCommand.h"
#include "drawing/CardPainter.h"
#include "writing/TerminalLine.h"

#include <cstdio>
#include <future>
#include <unistd.h>

namespace quorvals {

int makeChineseDeck(const ChineseRequest& request, const std::function<void()>& startQt) {
    // Reading the database takes longest; the fonts load meanwhile.
    std::future<std::vector<ChineseCharacter>> reading =
        std::async(std::launch::async, [folder = request.unihan, script = request.script] {
            return rankedChineseCharacters(folder, script);
        });
    // startQt runs on this thread while the worker reads, and the painter is built only after it,
    // since drawing needs the application that startQt makes.
    if (startQt)
        startQt();
    CardPainter painter(request.font);
    // Blocks until the worker's result is ready; the label and the quiet option are passed to
    // awaitReading.
    const std::vector<ChineseCharacter> characters =
        awaitReading(reading, "the Unihan database", request.options.quiet);
    std::vector<RankedEntry> ranked;
    ranked.reserve(characters.size());
    // Each character's picture text is the character itself; its answer is the pinyin, the
    // jyutping, or, for any other choice, the meaning.
    for (const ChineseCharacter& character : characters)
        ranked.push_back(
            {character.character, request.answer == ChineseAnswer::Pinyin     ? character.pinyin
                                  : request.answer == ChineseAnswer::Jyutping ? character.jyutping
                                                                              : character.meaning});
    // The flag marks a meaning deck, in which makeReadyDeck passes over characters whose answer an
    // earlier picture or the folder already has.
    return makeReadyDeck(ranked, request.answer == ChineseAnswer::Meaning, request.first,
                         request.count, "character", "characters", painter, request.folder,
                         request.options);
}

} // namespace quorvals
