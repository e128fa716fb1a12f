/*
 * Checks that a live ExitOnSignals turns each of SIGTERM, SIGHUP and SIGINT into an event-loop
 * exit with code 128 plus the signal, and only after the handler already running has returned.
 */
#include "ExitOnSignals.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>
#include <unistd.h>

namespace quorvals {
namespace {

TEST(ExitOnSignals, EachEndsTheLoopOnlyOnceTheRunningHandlerHasFinished) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        int argc = 1;
        char name[] = "test";
        char* argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);
        const ExitOnSignals exitOnSignals;
        bool finished = false;
        QTimer::singleShot(0, [&] {
            // A handler in the middle of a save when the signal comes.
            ::kill(::getpid(), signal);
            ::usleep(20000);
            // Set after the signal has arrived; if the loop ended inside the signal, this would
            // still be false.
            finished = true;
        });
        // A backstop: a signal that never ends the loop gives -1 and fails the test instead of
        // hanging it.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(-1); });
        EXPECT_EQ(application.exec(), 128 + signal);
        EXPECT_TRUE(finished);
    }
}

} // namespace
} // namespace quorvals
