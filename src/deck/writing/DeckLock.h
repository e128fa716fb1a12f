#pragma once

#include "Folder.h"

namespace quorvals {

// Runs into one folder take turns, so that they never number two pictures alike. The lock is
// a file of the user's runtime folder named by the deck folder's identity, not a file in the deck
// (a killed run would leave it there), nor the folder itself, which the quiz holds while it plays
// and a deck may grow meanwhile. Where no such file can be had, runs go unlocked as before.
class DeckLock {
public:
    explicit DeckLock(const Folder& folder);
    ~DeckLock();
    DeckLock(const DeckLock&) = delete;
    DeckLock& operator=(const DeckLock&) = delete;

private:
    int FFd = -1;
};

} // namespace quorvals
