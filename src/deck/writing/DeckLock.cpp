#include "writing/DeckLock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvals {
namespace {

// A folder only this user may enter, or an empty path.
std::string privateFolder() {
    const uid_t user = ::geteuid();
    const std::string candidates[] = {"/run/user/" + std::to_string(user),
                                      "/tmp/quorvals-deck-" + std::to_string(user)};
    for (const std::string& candidate : candidates) {
        if (&candidate == &candidates[1])
            ::mkdir(candidate.c_str(), 0700);
        struct stat status {};
        if (::lstat(candidate.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
            status.st_uid == user && (status.st_mode & 0077) == 0)
            return candidate;
    }
    return {};
}

} // namespace

DeckLock::DeckLock(const Folder& folder) {
    struct stat status {};
    if (::fstat(folder.fd(), &status) != 0)
        return;
    const std::string own = privateFolder();
    if (own.empty())
        return;
    char name[96];
    std::snprintf(name, sizeof name, "/quorvals-deck-%llx-%llx.lock",
                  static_cast<unsigned long long>(status.st_dev),
                  static_cast<unsigned long long>(status.st_ino));
    FFd = ::open((own + name).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FFd < 0)
        return;
    if (::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr, "Waiting for another quorvals-deck run into %s...\n",
                     folder.path().c_str());
        while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

DeckLock::~DeckLock() {
    if (FFd >= 0)
        ::close(FFd);
}

} // namespace quorvals
