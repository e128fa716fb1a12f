/*
 * Turns ranked entries into a ready deck. chooseReadyCards picks cards from rank `first` on,
 * passing over texts that no font can draw and, in a meaning deck, answers already in the folder.
 * One summary line and any shortfall go to stderr, then each chosen card's text is drawn through
 * the painter.
 */
#include "commands/ReadyDeckCommand.h"

#include "drawing/CardPainter.h"

#include <cstdio>

namespace quorvals {

int makeReadyDeck(const std::vector<RankedEntry>& ranked, bool meaning, long long first,
                  long long count, const std::string& one, const std::string& many,
                  CardPainter& painter, const std::string& folder, WriteOptions options) {
    // The folder is read for answers only in a meaning deck; a reading deck passes an empty set
    // and true.
    const ReadyCards chosen = chooseReadyCards(
        ranked, first, count, !meaning, meaning ? answersInFolder(folder) : std::set<std::string>{},
        [&](const QString& text) { return painter.missingCharacter(text); });
    options.answersShared = !meaning;
    if (const std::string line = passedOverLine(chosen, one, many); !line.empty())
        std::fprintf(stderr, "%s\n", line.c_str());
    // Fewer cards than `count` could be chosen; the figure printed is the number actually chosen.
    if (!chosen.rankedEnough)
        std::fprintf(stderr,
                     "Only %zu of the %lld pictures asked for can be made from rank %lld on\n",
                     chosen.cards.size(), count, first);
    DeckWriter writer(folder, options);
    writer.setTotal(int(chosen.cards.size()));
    for (const ReadyCard& card : chosen.cards)
        writer.add(
            "rank " + std::to_string(card.rank) + " (" + card.text.toStdString() + ")",
            card.answer.toStdString(), [&] { return painter.prepareText(card.text); }, card.text);
    return writer.finish();
}

} // namespace quorvals
