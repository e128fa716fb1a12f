#pragma once

#include <cstddef>
#include <functional>
#include <sys/types.h>

namespace quorvals {

// The system calls a durable save makes, so that tests can make any of them fail.
struct SystemCalls {
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(const char* from, const char* to)> rename;

    static SystemCalls real();
};

} // namespace quorvals
