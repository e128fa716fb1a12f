#include "ErrorBox.h"
#include "ExitOnSignals.h"
#include "fMain.h"
#include "FolderLock.h"
#include "RandomSource.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    quorvals::SeededRandom random(quorvals::SeededRandom::seedFromClock());
    // The quiz takes no arguments: the toolkit sees only the program's name, never its options.
    int toolkitArgc = argc > 0 ? 1 : 0;
    char* toolkitArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication application(toolkitArgc, toolkitArgv);
    // Wayland desktops match the window to its menu entry by this name.
    const QString appId = QStringLiteral("org.quorvals.Quorvals");
    QGuiApplication::setDesktopFileName(appId);
    // X11 window managers take the icon from the window itself. The installed one is found by
    // the icon theme, or beside the program when it is installed where the desktop does not look.
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QCoreApplication::applicationDirPath() +
                                                                QStringLiteral("/../share/icons"));
    QApplication::setWindowIcon(QIcon::fromTheme(appId));
    const quorvals::ExitOnSignals exitOnSignals;

    quorvals::Folder folder = quorvals::Folder::current();
    const quorvals::FolderLock lock(folder);
    if (!lock.isHeld()) {
        quorvals::ErrorBox::show(nullptr,
                                 QObject::tr("The quiz is already running in this folder"));
        return exitOnSignals.status() != 0 ? exitOnSignals.status() : 1;
    }

    quorvals::TForm1 Form1(std::move(folder), random);
    if (exitOnSignals.status() != 0)
        return exitOnSignals.status(); // it came while start-up's message box was up
    Form1.show();
    return application.exec();
}
