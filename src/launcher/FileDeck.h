#pragma once

#include "KnownFiles.h"

#include <memory>
#include <QStringList>
#include <string>

class QWidget;

namespace quorvals {

// A deck made from a deck file by quorvals-deck, kept in madeDecksFolder() and listed in the
// learner's DeckList.
namespace FileDeck {

// The deck folder to play for a deck file: made on first use (asking which deck of a package
// that has several, showing progress and then a summary), and on later uses the deck of it played
// last at once, with the cards the file gained since added. With `askAgain`, a package of several
// decks asks again, the decks already made marked, so that another can be made. Empty when the
// learner cancelled. Throws QuizError with the message for the learner. `early` is the run
// started before the application object (see EarlyMaking.h), when it is for this file.
struct EarlyMaking;
std::string deckFor(const std::string& given, const std::string& deckTool, QWidget* parent,
                    bool askAgain = false, const std::shared_ptr<EarlyMaking>& early = {});

// Makes a ready deck: quorvals-deck `command` (its folder is added), with the progress and the
// summary as for a file, in madeDecksFolder() under `name` and a key of the command; the same
// choices again give the same deck at once. `description` names it in the deck window. The
// folder to play, or empty. Throws QuizError.
std::string makeReadyDeck(const std::string& deckTool, const QStringList& command,
                          const std::string& name, const std::string& description, int total,
                          QWidget* parent);

} // namespace FileDeck

} // namespace quorvals
