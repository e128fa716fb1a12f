#pragma once

#include <cstddef>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace quorvals::test {

// Lets the process map at most `extra` bytes more than it has, while it lives: work whose
// memory grows past its bound fails instead of passing slowly. The sanitizers reserve far more
// address space than they use, so under them there is no cap.
class MemoryCap {
public:
    explicit MemoryCap(std::size_t extra) {
#if defined(__SANITIZE_ADDRESS__)
        (void)extra;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        (void)extra;
#else
        apply(extra);
#endif
#else
        apply(extra);
#endif
    }
    ~MemoryCap() {
        if (FApplied)
            ::setrlimit(RLIMIT_AS, &FOld);
    }
    MemoryCap(const MemoryCap&) = delete;
    MemoryCap& operator=(const MemoryCap&) = delete;

private:
    void apply(std::size_t extra) {
        std::size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        if (pages == 0 || ::getrlimit(RLIMIT_AS, &FOld) != 0)
            return;
        rlimit capped = FOld;
        capped.rlim_cur = pages * std::size_t(::sysconf(_SC_PAGESIZE)) + extra;
        if (FOld.rlim_max != RLIM_INFINITY && capped.rlim_cur > FOld.rlim_max)
            return;
        FApplied = ::setrlimit(RLIMIT_AS, &capped) == 0;
    }

    rlimit FOld{};
    bool FApplied = false;
};

} // namespace quorvals::test
