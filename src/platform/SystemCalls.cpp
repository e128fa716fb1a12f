#include "SystemCalls.h"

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
    };
}

} // namespace quorvals
