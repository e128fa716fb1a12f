/*
 * Uses a self-pipe: the handler writes the signal's number as one byte to a non-blocking pipe, and
 * a QSocketNotifier on the read end, run by the event loop, turns that byte into an exit. Handlers
 * are installed only after the pipe and notifier exist, and the destructor restores the default
 * actions before it closes the pipe.
 */
#include "ExitOnSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <unistd.h>

namespace quorvals {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int gPipe[2] = {-1, -1}; // the handler's only way out: one byte per signal

void onSignal(int signal) {
    // The write may change errno, so it is put back so that the interrupted code never sees the
    // change.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    (void)!::write(gPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

ExitOnSignals::ExitOnSignals() {
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default action
    FNotifier = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char byte = 0;
        if (::read(gPipe[0], &byte, 1) == 1) {
            // On Linux SIGTERM is 15, so the status is 143.
            FStatus = 128 + byte;
            QCoreApplication::exit(FStatus);
        }
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART; // a save's system calls go on undisturbed
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

ExitOnSignals::~ExitOnSignals() {
    if (!FNotifier)
        return;
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
    FNotifier.reset();
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

} // namespace quorvals
