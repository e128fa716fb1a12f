#include "ErrorBox.h"
#include "fMain.h"
#include "FolderLock.h"
#include "platform/RandomSource.h"

#include <climits>
#include <QApplication>
#include <unistd.h>

namespace {

std::string currentFolder() {
    char path[PATH_MAX];
    return ::getcwd(path, sizeof path) ? std::string(path) : std::string(".");
}

} // namespace

int main(int argc, char** argv) {
    quorvals::SeededRandom random(quorvals::SeededRandom::seedFromClock());
    QApplication application(argc, argv);

    const std::string folder = currentFolder();
    const quorvals::FolderLock lock(folder);
    if (!lock.isHeld()) {
        quorvals::ErrorBox::show(nullptr,
                                 QObject::tr("The quiz is already running in this folder"));
        return 1;
    }

    quorvals::TForm1 Form1(folder, random);
    Form1.show();
    return application.exec();
}
