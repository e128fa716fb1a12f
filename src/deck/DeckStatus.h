#pragma once

#include <string>

namespace quorvals {

struct DeckStatus {
    int learned = 0;    // score of 3 or more
    int inProgress = 0; // 1 or 2
    int fresh = 0;      // 0
    int neverSeen = 0;  // no line in scores.txt
    int unreadable = 0; // a score that is not a number
    bool hasScoreFile = false;
    int total() const { return learned + inProgress + fresh + neverSeen + unreadable; }
};

// Where the pictures of a folder stand, from its scores.txt; reads only. Throws
// std::runtime_error when the folder or scores.txt cannot be read.
DeckStatus deckStatus(const std::string& folder);

// The table a learner reads: one row for each state, with a bar.
std::string statusTable(const DeckStatus& status);

} // namespace quorvals
