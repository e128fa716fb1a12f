#pragma once

#include <functional>
#include <memory>
#include <QByteArray>
#include <QStringList>
#include <string>
#include <sys/types.h>

class QObject;
class QSocketNotifier;
class QTimer;

namespace quorvals {

// quorvals-deck run with pipes of its own, offscreen. Unlike QProcess it may be started before
// the application object exists, so that the tool's start overlaps the toolkit's; it is watched
// once the event loop runs.
class DeckToolRun {
public:
    // Starts it; with `keepOutput`, its standard output is read, else it goes to /dev/null.
    DeckToolRun(const std::string& program, const QStringList& arguments, bool keepOutput);
    // What passes a run to the program this one execs: the tool and this end of its pipes.
    struct Handle {
        pid_t pid = -1;
        int in = -1, out = -1, err = -1;
    };
    // Whether `handle` is a run this program may take on: its child, and pipes of its own.
    static bool canTakeOn(const Handle& handle);
    // Takes on a run that the program this one was before its exec started; one it cannot take
    // on is no run (startError says so).
    explicit DeckToolRun(const Handle& handle);
    // A tool still running is killed.
    ~DeckToolRun();
    DeckToolRun(const DeckToolRun&) = delete;
    DeckToolRun& operator=(const DeckToolRun&) = delete;

    // Empty when it started, else why not.
    const std::string& startError() const { return FStartError; }
    // From the event loop: `output` when there is output to read, `ended` once it has ended and
    // all it wrote has been read.
    void watch(const std::function<void()>& output, const std::function<void()>& ended);

    bool canReadLine() const { return FOutput.contains('\n'); }
    QByteArray readLine();
    // Of what it is given on its standard input; a tool that has gone is not written to.
    void write(const QByteArray& bytes);
    void closeWriteChannel();
    void kill();
    bool running() const { return FPid > 0 && !FEnded; }
    // Waits up to `milliseconds` (-1: for ever) for it to end; whether it has.
    bool waitForFinished(int milliseconds);
    bool exitedNormally() const;
    int exitCode() const;
    const QByteArray& standardError() const { return FErrors; }
    // Its pipes kept open across this program's exec, which is then to take it on.
    Handle keptAcrossExec() const;

private:
    void readAvailable();
    void reap();

    pid_t FPid = -1;
    int FIn = -1, FOut = -1, FErr = -1, FEndFd = -1;
    int FStatus = 0;
    bool FEnded = false;
    QByteArray FOutput, FErrors;
    std::string FStartError;
    std::unique_ptr<QSocketNotifier> FOutNotifier, FErrNotifier, FEndNotifier;
    std::unique_ptr<QTimer> FEndPoll;
    std::unique_ptr<QObject> FContext; // what the callbacks are tied to
};

} // namespace quorvals
