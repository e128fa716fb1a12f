#pragma once

#include "DeckList.h"

#include <string>

namespace quorvals {

// What quorvals-play does with what it is given before any window is needed: the front program
// plays a deck file's unchanged deck with it, and the windowed launcher everything else.

// A file:// URI as the path it names; any other text as it stands. File managers give URIs even
// for %f at times. Throws QuizError for a URI that names no file on this computer.
std::string localPath(const std::string& argument);

// Marks the folder played in the deck window's list, `original` the folder it is a copy of; a
// list that cannot be saved keeps no one from playing.
void remember(const std::string& folder, DeckEntry::Kind kind, const std::string& original);

} // namespace quorvals
