/*
 * Binds the three replaceable calls to the real POSIX write and fsync and to the C library's
 * rename.
 */
#include "platform/SystemCalls.h"

#include <cstdio>
#include <unistd.h>

namespace quorvals {

SystemCalls SystemCalls::real() {
    return {
        [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
        [](int fd) { return ::fsync(fd); },
        [](const char* from, const char* to) { return std::rename(from, to); },
    };
}

} // namespace quorvals
