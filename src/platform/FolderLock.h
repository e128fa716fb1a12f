#pragma once

#include "Folder.h"

namespace quorvals {

// Holds an exclusive advisory lock on a folder for as long as it lives, so that two copies of
// the quiz never rewrite the same "scores.txt" from their own memory. The lock is on the open
// folder itself, so it follows the folder wherever it is renamed.
class FolderLock {
public:
    explicit FolderLock(const Folder& folder);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False when another process holds the folder.
    bool isHeld() const { return FHeld; }

private:
    Folder FFolder; // a descriptor of the same open folder, which holds the lock
    bool FHeld = false;
};

} // namespace quorvals
