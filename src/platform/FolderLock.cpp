#include "FolderLock.h"

#include <cerrno>
#include <sys/file.h>

namespace quorvals {

FolderLock::FolderLock(const Folder& folder) : FFolder(folder.duplicate()) {
    // A folder that cannot be locked (opened, or on a file system without locks) is not
    // taken to be in use: the quiz would rather run than refuse.
    if (FFolder.fd() < 0 || ::flock(FFolder.fd(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        FHeld = true;
}

} // namespace quorvals
