#pragma once

#include <string>

namespace quorvals {

// Holds an exclusive advisory lock on a folder for as long as it lives, so that two copies of
// the quiz never rewrite the same "scores.txt" from their own memory.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False when another process holds the folder.
    bool isHeld() const { return FHeld; }

private:
    int FFd = -1;
    bool FHeld = false;
};

} // namespace quorvals
