#pragma once

#include <string>
#include <vector>

namespace quorvals {

struct DeckCheck {
    int pictures = 0;                  // every entry the quiz lists or scores.txt names
    int showable = 0;                  // the pictures it can show among them
    std::vector<std::string> problems; // what spoils play, one line each, naming the file
    // What the quiz handles by its own rules: answers shared by several pictures, as homophones
    // of a reading deck are.
    std::vector<std::string> notes;
    bool sound() const { return problems.empty(); }
};

// Reads a deck folder as the quiz will, changing nothing. Throws std::runtime_error when the
// folder cannot be listed.
DeckCheck checkDeck(const std::string& folder);

// What check prints: the problems, the notes, and the summary line last.
std::string checkReport(const DeckCheck& check);

} // namespace quorvals
