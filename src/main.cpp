/*
 * Seeds randomness from the clock, builds the Qt application, locks the current folder and shows
 * the main form; when the lock is not held it shows an error and exits with 1.
 */
#include "ErrorBox.h"
#include "ExitOnSignals.h"
#include "fMain.h"
#include "FolderLock.h"
#include "platform/RandomSource.h"

#include <QApplication>

int main(int argc, char** argv) {
    quorvals::SeededRandom random(quorvals::SeededRandom::seedFromClock());
    QApplication application(argc, argv);
    const quorvals::ExitOnSignals exitOnSignals;

    quorvals::Folder folder = quorvals::Folder::current();
    // Held until main returns, so the lock spans the whole event loop.
    const quorvals::FolderLock lock(folder);
    if (!lock.isHeld()) {
        quorvals::ErrorBox::show(nullptr,
                                 QObject::tr("The quiz is already running in this folder"));
        return 1;
    }

    quorvals::TForm1 Form1(std::move(folder), random);
    Form1.show();
    return application.exec();
}
