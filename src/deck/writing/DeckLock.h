#pragma once

#include "Folder.h"

namespace quorvals {

// Runs into one folder take turns, so that they never number two pictures alike, whatever
// their environment: the lock is a file named by the deck folder's identity in a folder that is
// the user's alone, found from the user's number (the runtime folder the system made, or one of
// the user's own in /tmp), so that no other user can hold it. Not a file in the deck (a killed
// run would leave it there), nor the folder itself, which the quiz holds while it plays and a
// deck may grow meanwhile. Where no such folder can be had, runs go unlocked as before.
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
