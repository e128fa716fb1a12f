#pragma once

#include <cstdio>
#include <future>
#include <unistd.h>

namespace quorvals {

// What a run writes to take back the line it shows on a terminal (its progress, or what it
// waits for): back to the line's start, and the line cleared.
inline constexpr const char* kClearLine = "\r\033[K";

inline void clearTerminalLine() {
    std::fputs(kClearLine, stderr);
}

// Waits for what is read on another thread; meanwhile "Reading <what>..." on a terminal, unless
// the run is quiet.
template <typename T> T awaitReading(std::future<T>& reading, const char* what, bool quiet) {
    const bool shown = !quiet && ::isatty(STDERR_FILENO);
    if (shown)
        std::fprintf(stderr, "Reading %s...", what);
    T result = reading.get();
    if (shown)
        clearTerminalLine();
    return result;
}

} // namespace quorvals
