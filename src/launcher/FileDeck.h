#pragma once

#include <string>

class QWidget;

namespace quorvals {

// A deck made from a deck file by quorvals-deck, kept in madeDecksFolder() and listed in the
// learner's DeckList.
namespace FileDeck {

// Whether quorvals-deck makes decks from files named so: Anki packages, KDE vocabulary files and
// word lists.
bool isDeckFile(const std::string& path);

// The deck folder to play for a deck file: made on first use (asking which deck of a package
// that has several, showing progress and then a summary), and on later uses the same folder at
// once, with the cards the file gained since added. Empty when the learner cancelled. Throws
// QuizError with the message for the learner.
std::string deckFor(const std::string& file, const std::string& deckTool, QWidget* parent);

} // namespace FileDeck

} // namespace quorvals
