#pragma once

#include "ready/ReadyDeck.h"
#include "writing/DeckWriter.h"

#include <string>
#include <vector>

namespace quorvals {

class CardPainter;

// What chinese and japanese share. Makes a ready deck of `count` pictures from rank `first` on:
// passes over what the deck cannot ask (and, asking meanings, answers a picture before or in the
// folder has), says so in one line, and draws the rest; the exit status. Readings are shared by
// nature and draw no warning.
int makeReadyDeck(const std::vector<RankedEntry>& ranked, bool meaning, long long first,
                  long long count, const std::string& one, const std::string& many,
                  CardPainter& painter, const std::string& folder, WriteOptions options);

} // namespace quorvals
