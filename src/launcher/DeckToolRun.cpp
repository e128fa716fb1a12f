/*
 * Runs the deck tool by posix_spawn with its standard input and error, and optionally its output,
 * on pipes, or takes on a run that this program's image before an exec handed over as raw
 * descriptors. readAvailable collects output and errors into FOutput and FErrors; it is called by
 * waitForFinished, by the notifiers and zero-delay timer that watch sets up, and by readLine's
 * callers. reap finds the end through waitpid. It is woken by a process descriptor when the kernel
 * gives one, or else by polling every 20 ms. The destructor drops all callbacks before it kills
 * and waits for a tool still running.
 */
#include "DeckToolRun.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quorvals {

namespace {

// Closes only a valid descriptor and always leaves -1, so a second call on the same field does
// nothing.
void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

// Every pipe is made close-on-exec so the launcher's ends do not leak into the tool. The dup2
// actions give the tool its own copies on 0, 1 and 2, which do not carry the flag. If making a
// pipe fails, FStartError is set and FPid stays -1, so running() is false.
DeckToolRun::DeckToolRun(const std::string& program, const QStringList& arguments,
                         bool keepOutput) {
    int in[2], out[2] = {-1, -1}, err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
        (keepOutput && ::pipe2(out, O_CLOEXEC) != 0)) {
        FStartError = std::strerror(errno);
        return;
    }
    std::vector<std::string> strings{program};
    for (const QString& argument : arguments)
        strings.push_back(argument.toStdString());
    // The tool's environment is the launcher's, except that any existing QT_QPA_PLATFORM entry is
    // replaced by the offscreen one rather than added twice.
    std::vector<std::string> variables{"QT_QPA_PLATFORM=offscreen"};
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "QT_QPA_PLATFORM=", 16) != 0)
            variables.emplace_back(*variable);
    // argv and envp point into `strings` and `variables`, which must outlive posix_spawn; both
    // live until the constructor returns.
    std::vector<char*> argv, envp;
    for (std::string& text : strings)
        argv.push_back(text.data());
    for (std::string& text : variables)
        envp.push_back(text.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (keepOutput)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // Qt ignores SIGPIPE in a program that has run a QProcess; the tool is given the default.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // posix_spawn returns its error number instead of setting errno, which is why strerror is
    // given `failed`.
    const int failed =
        ::posix_spawn(&FPid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(err[1]);
    if (keepOutput)
        ::close(out[1]);
    // The child's ends are closed whether or not the spawn worked. The launcher then holds only
    // its own ends, so end of file on the tool's output depends on the tool and its children
    // alone.
    FIn = in[1];
    FOut = out[0];
    FErr = err[0];
    if (failed != 0) {
        FPid = -1;
        FStartError = std::strerror(failed);
        closeFd(FIn);
        closeFd(FOut);
        closeFd(FErr);
        return;
    }
    // Non-blocking reads let readAvailable drain a pipe until it is empty without ever waiting.
    for (const int fd : {FOut, FErr})
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
    // pidfd_open fails on kernels without process descriptors, which leaves FEndFd at -1; watch
    // and waitForFinished then fall back to 20 ms polling.
    FEndFd = int(::syscall(SYS_pidfd_open, FPid, 0));
}

// With WNOWAIT, waitid only looks and reaps nothing, so a tool that has already exited can still
// be reaped later by reap. A pid that is not this process's child makes waitid fail.
bool DeckToolRun::canTakeOn(const Handle& handle) {
    // Only a child of ours can be waited for.
    siginfo_t status{};
    if (handle.pid <= 0 ||
        ::waitid(P_PID, id_t(handle.pid), &status, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    // Never the standard streams, and never one pipe twice, as each is closed once.
    const auto isOpen = [](int fd) { return fd > 2 && ::fcntl(fd, F_GETFD) >= 0; };
    // The descriptors must be distinct, above 2 and open, since F_GETFD fails on a closed one.
    // `out` may also be -1 for a run whose output went to /dev/null.
    return handle.in != handle.err && handle.out != handle.in && handle.out != handle.err &&
           isOpen(handle.in) && isOpen(handle.err) && (handle.out == -1 || isOpen(handle.out));
}

// When the handle cannot be taken on, no descriptor or pid is adopted, so the destructor touches
// none of them.
DeckToolRun::DeckToolRun(const Handle& handle) {
    if (!canTakeOn(handle)) {
        FStartError = "it was handed over as no run of the deck tool";
        return;
    }
    FPid = handle.pid;
    FIn = handle.in;
    FOut = handle.out;
    FErr = handle.err;
    // Close-on-exec is set again because keptAcrossExec cleared it so the descriptors would
    // survive the exec.
    for (const int fd : {FIn, FOut, FErr})
        if (fd >= 0)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    for (const int fd : {FOut, FErr})
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
    FEndFd = int(::syscall(SYS_pidfd_open, FPid, 0));
}

// Clears close-on-exec so the descriptors stay open in the exec'd image. This object still holds
// the pid and descriptors, so its destructor would close them and kill the tool.
DeckToolRun::Handle DeckToolRun::keptAcrossExec() const {
    for (const int fd : {FIn, FOut, FErr})
        if (fd >= 0)
            ::fcntl(fd, F_SETFD, 0);
    return {FPid, FIn, FOut, FErr};
}

// The notifiers, poll timer and context go first, so no callback from watch can run while the tool
// is killed, waited for and its pipes closed.
DeckToolRun::~DeckToolRun() {
    FOutNotifier.reset();
    FErrNotifier.reset();
    FEndNotifier.reset();
    FEndPoll.reset();
    FContext.reset();
    // A tool still running is killed with SIGKILL and waited for without limit, so it is reaped
    // rather than left behind.
    if (running()) {
        kill();
        waitForFinished(-1);
    }
    closeFd(FIn);
    closeFd(FOut);
    closeFd(FErr);
    closeFd(FEndFd);
}

// Does nothing for a run that never started. A second call replaces FContext and the notifiers,
// which drops the callbacks of the first call. The notifiers and timers fire only once an event
// loop runs.
void DeckToolRun::watch(const std::function<void()>& output, const std::function<void()>& ended) {
    if (FPid <= 0)
        return;
    FContext = std::make_unique<QObject>();
    const auto read = [this, output] {
        readAvailable();
        if (output)
            output();
    };
    // A notifier is made only for a pipe that is open; FOut is -1 when output went to /dev/null.
    for (const auto& [fd, notifier] :
         {std::pair{FOut, &FOutNotifier}, std::pair{FErr, &FErrNotifier}})
        if (fd >= 0) {
            *notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(notifier->get(), &QSocketNotifier::activated, FContext.get(), read);
        }
    // `told` is shared by every copy of `end`, so `ended` fires once even when the process
    // descriptor's notifier, the poll timer and the zero-delay timer all call it. `end` goes on
    // only once waitForFinished(0) has reaped the tool, and `read` then takes what is left in the
    // pipes before `ended`.
    const auto end = [this, read, ended, told = std::make_shared<bool>(false)] {
        if (*told || !waitForFinished(0))
            return;
        *told = true;
        read();
        if (ended)
            ended();
    };
    // A process descriptor becomes readable when the process exits, so the notifier fires on the
    // end without polling.
    if (FEndFd >= 0) {
        FEndNotifier = std::make_unique<QSocketNotifier>(FEndFd, QSocketNotifier::Read);
        QObject::connect(FEndNotifier.get(), &QSocketNotifier::activated, FContext.get(), end);
    } else { // a kernel without process descriptors
        FEndPoll = std::make_unique<QTimer>();
        QObject::connect(FEndPoll.get(), &QTimer::timeout, FContext.get(), end);
        FEndPoll->start(20);
    }
    // What was written, or the end, before the loop ran.
    QTimer::singleShot(0, FContext.get(), [read, end] {
        read();
        end();
    });
}

// Returns everything up to and including the first newline, or the whole buffer when there is
// none. For example, "ab\ncd" gives "ab\n" and leaves "cd", and an empty buffer gives an empty
// array.
QByteArray DeckToolRun::readLine() {
    const qsizetype end = FOutput.indexOf('\n');
    QByteArray line = FOutput.left(end < 0 ? FOutput.size() : end + 1);
    FOutput.remove(0, line.size());
    return line;
}

// The write end is blocking, so this waits until every byte is taken. It stops silently on any
// error other than EINTR, such as EPIPE once the tool has closed its input.
void DeckToolRun::write(const QByteArray& bytes) {
    if (FIn < 0 || !running())
        return;
    // A tool that ended meanwhile must not end the launcher by SIGPIPE.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(FIn, bytes.constData() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += written;
    }
    ::sigaction(SIGPIPE, &before, nullptr);
}

// The tool sees end of file on its input once this end, its only copy in the launcher, is closed.
void DeckToolRun::closeWriteChannel() {
    closeFd(FIn);
}

// Sends SIGKILL only while running. The tool is reaped later, by waitForFinished or the
// destructor.
void DeckToolRun::kill() {
    if (running())
        ::kill(FPid, SIGKILL);
}

// A run that already ended returns true at once, and one that never started returns false. A limit
// of 0 checks once, and -1 waits without limit. Each round drains the pipes before waiting, so a
// tool blocked on a full pipe can still finish.
bool DeckToolRun::waitForFinished(int milliseconds) {
    if (FPid <= 0 || FEnded)
        return FPid > 0;
    int left = milliseconds;
    for (;;) {
        readAvailable();
        reap();
        if (FEnded) {
            readAvailable();
            return true;
        }
        if (left == 0)
            return false;
        std::vector<pollfd> watched;
        for (const int fd : {FOut, FErr, FEndFd})
            if (fd >= 0)
                watched.push_back({fd, POLLIN, 0});
        // Without a process descriptor, the end is looked for every 20 ms.
        const int slice = FEndFd >= 0 ? left : (left < 0 || left > 20 ? 20 : left);
        const auto before = std::chrono::steady_clock::now();
        ::poll(watched.data(), nfds_t(watched.size()), slice);
        // A negative `left` means no limit and is never counted down.
        if (left > 0) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - before);
            // Clamped at 0, so the next round makes one last check and then returns false.
            left = std::max(0, left - int(spent.count()));
        }
    }
}

// False for a tool ended by a signal, and for one not yet ended or never started.
bool DeckToolRun::exitedNormally() const {
    return FEnded && WIFEXITED(FStatus);
}

// -1 covers every case exitedNormally rejects, including an end by signal.
int DeckToolRun::exitCode() const {
    return exitedNormally() ? WEXITSTATUS(FStatus) : -1;
}

// Each open pipe is read until it would block (the read fails and `break` ends the loop) or
// reaches end of file, so one call takes everything available.
void DeckToolRun::readAvailable() {
    char buffer[65536];
    for (const auto& [fd, into] : {std::pair{&FOut, &FOutput}, std::pair{&FErr, &FErrors}}) {
        while (*fd >= 0) {
            const ssize_t got = ::read(*fd, buffer, sizeof buffer);
            if (got > 0) {
                into->append(buffer, got);
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            // Disabling the notifier stops it firing again and again on a pipe at end of file.
            if (got == 0) { // the tool, and whatever it started, closed it
                // Not deleted: this may run in the notifier's own signal.
                if (QSocketNotifier* notifier = (fd == &FOut ? FOutNotifier : FErrNotifier).get())
                    notifier->setEnabled(false);
                closeFd(*fd);
            }
            break;
        }
    }
}

// WNOHANG makes this never block. ECHILD also counts as ended, because such a child can no longer
// be waited for.
void DeckToolRun::reap() {
    if (FPid <= 0 || FEnded)
        return;
    pid_t got;
    do
        got = ::waitpid(FPid, &FStatus, WNOHANG);
    while (got < 0 && errno == EINTR);
    if (got == FPid || (got < 0 && errno == ECHILD))
        FEnded = true;
    // Once the end is found, the end watchers are switched off so they do not fire again.
    if (FEnded && FEndNotifier)
        FEndNotifier->setEnabled(false);
    if (FEnded && FEndPoll)
        FEndPoll->stop();
}

} // namespace quorvals
