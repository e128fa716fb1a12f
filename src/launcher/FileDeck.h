#pragma once

#include <QStringList>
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
// that has several, showing progress and then a summary), and on later uses the deck of it played
// last at once, with the cards the file gained since added. With `askAgain`, a package of several
// decks asks again, the decks already made marked, so that another can be made. Empty when the
// learner cancelled. Throws QuizError with the message for the learner.
std::string deckFor(const std::string& given, const std::string& deckTool, QWidget* parent,
                    bool askAgain = false);

// The deck of `given` played last, when the file has not changed since it was made: what
// deckFor would play at once, found without a window. Empty otherwise.
std::string unchangedDeckFor(const std::string& given);

// Makes a ready deck: quorvals-deck `command` (its folder is added), with the progress and the
// summary as for a file, in madeDecksFolder() under `name` and a key of the command; the same
// choices again give the same deck at once. `description` names it in the deck window. The
// folder to play, or empty. Throws QuizError.
std::string makeReadyDeck(const std::string& deckTool, const QStringList& command,
                          const std::string& name, const std::string& description, int total,
                          QWidget* parent);

} // namespace FileDeck

} // namespace quorvals
