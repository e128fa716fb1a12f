/*
 * Takes an exclusive flock on a file named by the deck folder's device and inode, held until the
 * destructor closes its descriptor. If the folder cannot be stat'ed or the file cannot be opened,
 * FFd stays -1 and the run goes on unlocked.
 */
#include "writing/DeckLock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvals {

DeckLock::DeckLock(const Folder& folder) {
    struct stat status {};
    if (::fstat(folder.fd(), &status) != 0)
        return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    char name[96];
    std::snprintf(name, sizeof name, "/quorvals-deck-%llx-%llx.lock",
                  static_cast<unsigned long long>(status.st_dev),
                  static_cast<unsigned long long>(status.st_ino));
    // XDG_RUNTIME_DIR is used only when it is an absolute path; otherwise the file goes in /tmp.
    const std::string path = (runtime && runtime[0] == '/' ? runtime : "/tmp") + std::string(name);
    FFd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (FFd < 0)
        return;
    if (::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr, "Waiting for another quorvals-deck run into %s...\n",
                     folder.path().c_str());
        // After the message it waits blocking, retrying only when a signal interrupts the wait.
        while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

DeckLock::~DeckLock() {
    if (FFd >= 0)
        ::close(FFd);
}

} // namespace quorvals
