#pragma once

#include <cstddef>
#include <functional>
#include <sys/types.h>

namespace quorvals {

// The system calls a durable save makes, so that tests can make any of them fail.
struct SystemCalls {
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
    std::function<int(int fd)> fsync;
    // As renameat: names relative to folder descriptors.
    std::function<int(int fromFolder, const char* from, int toFolder, const char* to)> rename;
    // The same, but failing with EEXIST where the new name is taken, whatever the file system.
    std::function<int(int fromFolder, const char* from, int toFolder, const char* to)>
        renameNoReplace;

    std::function<int(int fd, mode_t mode)> fchmod;

    static SystemCalls real();
};

} // namespace quorvals
