#include "ExitOnSignals.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEventLoop>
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
            finished = true;
        });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(-1); });
        EXPECT_EQ(application.exec(), 128 + signal);
        EXPECT_TRUE(finished);
    }
}

// Qt's application loop forgets an exit asked for before it runs, as start-up's message box does.
TEST(ExitOnSignals, ASignalTakenBeforeTheApplicationsLoopIsKept) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    const ExitOnSignals exitOnSignals;
    EXPECT_EQ(exitOnSignals.status(), 0);
    QEventLoop messageBox;
    QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
    QTimer::singleShot(5000, [&messageBox] { messageBox.exit(-1); });
    EXPECT_EQ(messageBox.exec(), 128 + SIGTERM);
    EXPECT_EQ(exitOnSignals.status(), 128 + SIGTERM);
}

} // namespace
} // namespace quorvals
