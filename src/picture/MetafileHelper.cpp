/*
 * Draws a metafile in a separate helper process and reads back its pixels. drawMetafileInHelper
 * starts the helper with the file on its standard input and a pipe on its standard output. It
 * reads the pipe without blocking until the pipe closes and the helper has exited, all within a
 * wall-clock deadline, then checks the tag, size and length before copying the pixels into a
 * QImage. Child and Descriptor own the process group and the pipe ends, so every way out,
 * exceptions included, kills and reaps the helper and closes its descriptors.
 * limitThisMetafileHelper runs inside the helper and applies the limits chosen by metafileLimits.
 */
#include "MetafileHelper.h"

#include "Installed.h"
#include "QuizError.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quorvals {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ under AddressSanitizer; Clang reports it through
// __has_feature(address_sanitizer).
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// How often a waiting window is given its turn.
constexpr int kWaitSliceMilliseconds = 10;

[[noreturn]] void notValid() {
    throw QuizError("Metafile is not valid");
}

// Reads four bytes as a little-endian number, the byte order of the helper's header.
std::uint32_t u32(const std::uint8_t* at) {
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
           std::uint32_t(at[3]) << 24;
}

bool executable(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

// The helper's process group, killed whatever the outcome, and the helper waited for.
class Child {
public:
    explicit Child(pid_t pid) : FPid(pid) {}
    // A negative pid signals the whole process group. Reaping afterwards leaves no zombie. Once
    // ended has reported the end, FPid is -1 and nothing is done here.
    ~Child() {
        if (FPid > 0) {
            ::kill(-FPid, SIGKILL);
            waitFor(nullptr);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Whether it has ended, and how, without waiting.
    bool ended(int& status) {
        // With WNOHANG, waitpid returns 0 while the helper still runs, and that falls through to
        // false.
        const pid_t got = ::waitpid(FPid, &status, WNOHANG);
        if (got == FPid) {
            ::kill(-FPid, SIGKILL); // anything it left in its group
            FPid = -1;
            return true;
        }
        if (got < 0 && errno != EINTR) { // not ours to wait for: no answer to trust
            ::kill(-FPid, SIGKILL);
            FPid = -1;
            // A status of -1 is not a normal exit, so the answer is refused after the loop.
            status = -1;
            return true;
        }
        return false;
    }

private:
    void waitFor(int* status) {
        // Retries only when interrupted; any other error also gives up, and FPid is cleared either
        // way.
        while (::waitpid(FPid, status, 0) < 0 && errno == EINTR) {
        }
        FPid = -1;
    }
    pid_t FPid;
};

// Owns one descriptor and closes it when destroyed; reset lets the write end be closed early.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : FFd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return FFd; }
    void reset() {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }

private:
    int FFd;
};

pid_t spawnHelper(const std::string& helper, int fileFd, int outFd, const char* kind,
                  MetafileFit fit, QSize size) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Descriptors made by dup2 do not carry close-on-exec, so the pipe's write end survives as
    // standard output while the O_CLOEXEC originals close.
    posix_spawn_file_actions_adddup2(&actions, fileFd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    // What the libraries say of a hostile file is nobody's business.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Its own process group, so that a kill reaches all of it; no signal blocked or ignored.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // These are set back to their default action in the helper, so SIGPIPE and SIGXCPU end it even
    // when this process ignores them.
    for (const int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGXCPU, SIGCHLD})
        sigaddset(&defaults, signal);
    // Process group 0 means a new group whose id is the helper's pid, which is what kill(-pid) in
    // Child reaches.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    std::string width = std::to_string(size.width()), height = std::to_string(size.height());
    std::string fitName = fit == MetafileFit::Corner ? "corner" : "whole";
    std::string kindName = kind;
    std::string program = helper;
    // posix_spawn takes non-const char pointers, hence the local string copies: program, kind,
    // fit, width, height.
    char* arguments[] = {program.data(), kindName.data(), fitName.data(),
                         width.data(),   height.data(),   nullptr};
    pid_t pid = -1;
    const int failed =
        ::posix_spawn(&pid, helper.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error number instead of setting errno.
    if (failed != 0)
        throw QuizError("Cannot open file \"" + helper + "\". " + std::strerror(failed), failed);
    return pid;
}

} // namespace

// Fields are processor seconds, address-space bytes and deadline in milliseconds: one second, 1
// GiB and 4 s normally; four seconds, no address limit and 20 s when sanitized.
MetafileLimits metafileLimits() {
    // A sanitized build's helper is several times slower and reserves its shadow memory.
    if (kSanitized)
        return {4, 0, 20000};
    return {1, std::uint64_t{1} << 30, 4000};
}

std::string metafileHelperPath() {
    // Looked up once, on first call.
    static const std::string path = [] {
        // Beside the program first, as in a test's own installation.
        const std::string folder = ownFolder();
        if (!folder.empty() && executable(folder + "/quorvals-metafile"))
            return folder + "/quorvals-metafile";
        return installedPath(QUORVALS_HELPER_FROM_BINDIR, QUORVALS_BUILT_HELPER);
    }();
    return path;
}

QImage drawMetafileInHelper(int fileFd, const char* kind, MetafileFit fit, QSize size,
                            const std::function<void()>& whileWaiting, const std::string& helper) {
    // Refused before any process is started.
    if (size.isEmpty() || size.width() > kMetafileMaxAskedSide ||
        size.height() > kMetafileMaxAskedSide)
        notValid();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw QuizError(std::string("Cannot draw a metafile. ") + std::strerror(errno), errno);
    Descriptor reading(ends[0]), writing(ends[1]);
    ::fcntl(reading.get(), F_SETFL, O_NONBLOCK);
    Child child(spawnHelper(helper, fileFd, writing.get(), kind, fit, size));
    // Closing this copy leaves the helper as the only writer, so the read sees end of file once it
    // exits or closes its output.
    writing.reset();

    const MetafileLimits limits = metafileLimits();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.deadlineMilliseconds);
    // Never more than the largest answer the size allows, and one byte to see that it is more.
    const std::size_t largest =
        kMetafilePipeHeader + std::size_t(size.width()) * std::size_t(size.height()) * 4;
    std::vector<std::uint8_t> answer(largest + 1);
    std::size_t got = 0;
    bool open = true, tooLong = false;
    int status = 0;
    // While the pipe is open, poll and read it; after end of file, poll with no descriptors just
    // sleeps up to a slice between checks of whether the helper has exited.
    for (;;) {
        if (!open && child.ended(status))
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // The deadline covers both reading and waiting for the exit; the thrown error unwinds
        // through Child, which kills the group.
        if (left <= 0)
            notValid(); // the child is killed as it goes
        int wait = int(left);
        if (whileWaiting || !open)
            wait = std::min(wait, kWaitSliceMilliseconds);
        pollfd pipe{reading.get(), POLLIN, 0};
        const int ready = ::poll(&pipe, open ? 1 : 0, wait);
        if (ready < 0 && errno != EINTR)
            notValid();
        if (open && ready > 0) {
            const ssize_t n = ::read(reading.get(), answer.data() + got, answer.size() - got);
            if (n > 0) {
                got += std::size_t(n);
                // Filling the extra byte proves the answer is longer than any valid one for this
                // size.
                if (got == answer.size()) {
                    tooLong = true;
                    break;
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // End of file, or a read error other than a retryable one, ends reading.
                open = false;
            }
        }
        if (whileWaiting)
            whileWaiting();
    }
    if (tooLong || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || got < kMetafilePipeHeader ||
        std::memcmp(answer.data(), kMetafilePipeTag, sizeof kMetafilePipeTag) != 0)
        notValid();
    const std::uint32_t width = u32(answer.data() + 4), height = u32(answer.data() + 8);
    // The answer must fit the asked size and match its length exactly: 3 x 2 needs 12 + 24 = 36
    // bytes. width is at most 4096, so the product cannot overflow.
    if (width == 0 || height == 0 || width > std::uint32_t(size.width()) ||
        height > std::uint32_t(size.height()) ||
        got != kMetafilePipeHeader + std::size_t(width) * height * 4)
        notValid();
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    // A null image means the allocation failed.
    if (image.isNull())
        notValid();
    // Copied row by row through scanLine, four bytes a pixel.
    for (int y = 0; y < int(height); ++y)
        std::memcpy(image.scanLine(y),
                    answer.data() + kMetafilePipeHeader + std::size_t(y) * width * 4,
                    std::size_t(width) * 4);
    return image;
}

// Closing from descriptor 3 up leaves only standard input, output and error.
void limitThisMetafileHelper() {
    // Ended with the program that asked.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close_range(3, ~0U, 0);
    const MetafileLimits limits = metafileLimits();
    const auto limit = [](int resource, rlim_t soft, rlim_t hard) {
        const rlimit value{soft, hard};
        // Exiting with 1 gives the parent a nonzero status, which it refuses.
        if (::setrlimit(resource, &value) != 0)
            ::_exit(1);
    };
    // SIGXCPU at the soft limit, SIGKILL a second later.
    limit(RLIMIT_CPU, rlim_t(limits.processorSeconds), rlim_t(limits.processorSeconds) + 1);
    // Zero means no address-space limit, as for sanitized builds.
    if (limits.addressSpaceBytes != 0)
        limit(RLIMIT_AS, limits.addressSpaceBytes, limits.addressSpaceBytes);
    // No file written: a write fails rather than ends the helper.
    ::signal(SIGXFSZ, SIG_IGN);
    // RLIMIT_FSIZE limits regular files, so the answer written to the pipe is unaffected.
    limit(RLIMIT_FSIZE, 0, 0);
    // A crashing helper leaves no core file.
    limit(RLIMIT_CORE, 0, 0);
}

} // namespace quorvals
