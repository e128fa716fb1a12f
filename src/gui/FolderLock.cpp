#include "FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvals {

FolderLock::FolderLock(const std::string& folder) {
    FFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
