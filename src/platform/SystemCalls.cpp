#include "SystemCalls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvals {

SystemCalls SystemCalls::real() {
    return {
        [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
        [](int fd) { return ::fsync(fd); },
        [](int fromFolder, const char* from, int toFolder, const char* to) {
            return ::renameat(fromFolder, from, toFolder, to);
        },
        [](int fromFolder, const char* from, int toFolder, const char* to) {
            if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
                return 0;
            if (errno != EINVAL && errno != ENOSYS)
                return -1;
            // File systems without the flag: a hard link refuses an existing name just the same.
            if (::linkat(fromFolder, from, toFolder, to, 0) == 0) {
                ::unlinkat(fromFolder, from, 0);
                return 0;
            }
            if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
                return -1;
            // Nor hard links (FAT, exFAT): a plain rename once the name is seen to be free. Only
            // another program's file made in between could be replaced; deck runs take turns.
            struct stat status;
            if (::fstatat(toFolder, to, &status, AT_SYMLINK_NOFOLLOW) == 0) {
                errno = EEXIST;
                return -1;
            }
            if (errno != ENOENT)
                return -1;
            return ::renameat(fromFolder, from, toFolder, to);
        },
        [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
    };
}

} // namespace quorvals
