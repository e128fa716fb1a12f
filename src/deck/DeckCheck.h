#pragma once

#include <string>
#include <vector>

namespace quorvals {

struct DeckCheck {
    int pictures = 0;                  // every entry the quiz lists or scores.txt names
    int showable = 0;                  // the pictures it can show among them
    std::vector<std::string> problems; // one line each, naming the file
    bool sound() const { return problems.empty(); }
};

// Reads a deck folder as the quiz will, changing nothing. Throws std::runtime_error when the
// folder cannot be listed.
DeckCheck checkDeck(const std::string& folder);

} // namespace quorvals
