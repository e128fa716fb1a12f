#pragma once

#include <cstdint>
#include <string>

namespace quorvals::FileDeck {

// Whether quorvals-deck makes decks from files named so: Anki packages, KDE vocabulary files and
// word lists.
bool isDeckFile(const std::string& path);
// Whether it is an Anki package, which may hold several decks to choose from.
bool isPackage(const std::string& path);
// The quorvals-deck subcommand that reads it: its name tells, as it does the learner.
std::string commandFor(const std::string& path);

// A deck file as it was when its deck was made or last updated.
struct Stamp {
    std::int64_t size = -1;
    std::int64_t time = -1;
};
// Throws QuizError when the file cannot be read or is no file.
Stamp stampOf(const std::string& file);

// The deck of `given` played last, when the file has not changed since it was made: what
// deckFor would play at once, found without a window. Empty otherwise.
std::string unchangedDeckFor(const std::string& given);

} // namespace quorvals::FileDeck
