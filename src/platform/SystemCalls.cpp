#include "SystemCalls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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
            if (::linkat(fromFolder, from, toFolder, to, 0) != 0)
                return -1;
            ::unlinkat(fromFolder, from, 0);
            return 0;
        },
    };
}

} // namespace quorvals
