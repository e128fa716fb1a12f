#include "FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvals {

FolderLock::FolderLock(const Folder& folder) {
    // A descriptor of the same open folder: the lock then covers the very folder the quiz saves in.
    FFd = folder.fd() < 0 ? -1 : ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
    // A folder that cannot be locked (opened, or on a file system without locks) is not
    // taken to be in use: the quiz would rather run than refuse.
    if (FFd < 0 || ::flock(FFd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        FHeld = true;
}

FolderLock::~FolderLock() {
    if (FFd >= 0)
        ::close(FFd);
}

} // namespace quorvals
