#pragma once

#include <memory>

class QSocketNotifier;

namespace quorvals {

// Turns SIGTERM, SIGHUP and SIGINT into an end of the event loop, taken between handlers, so a
// signal never cuts a save short. The loop then returns 128 plus the signal's number, the status
// of a process the signal ended. Needs a running QCoreApplication; one at a time.
class ExitOnSignals {
public:
    ExitOnSignals();
    ~ExitOnSignals();
    ExitOnSignals(const ExitOnSignals&) = delete;
    ExitOnSignals& operator=(const ExitOnSignals&) = delete;

    // That status once a signal has come, else 0. A signal taken in a loop that runs before the
    // application's own (a message box at start-up) ends only that loop; the application's loop
    // starts afresh, so its caller must look here first.
    int status() const { return FStatus; }

private:
    std::unique_ptr<QSocketNotifier> FNotifier;
    int FStatus = 0;
};

} // namespace quorvals
