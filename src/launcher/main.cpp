// quorvals-play [DIR]: starts the quiz in DIR, or in the player's own copy of the installed deck.
// The quiz itself takes no arguments and plays in the folder it starts in; this is what a
// desktop entry or a file manager runs.

#include "ErrorBox.h"
#include "QuizError.h"
#include "UserDeck.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <QApplication>
#include <QMessageBox>
#include <string>
#include <unistd.h>

namespace {

const char* const usage = "Usage: quorvals-play [DIR]\n"
                          "Plays the quiz on the pictures in DIR, or on your own copy of the\n"
                          "bundled deck when DIR is not given.\n";

// The folder this executable lives in; the quiz and the installed deck are found from it, so
// that an installation moved elsewhere as a whole still works.
std::filesystem::path ownFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        throw quorvals::QuizError(std::string("Cannot find the launcher's own folder. ") +
                                  std::strerror(errno));
    return std::filesystem::path(std::string(path, length)).parent_path();
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

bool hasDisplay() {
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

// A player who started from a menu has no terminal, so what is said is shown in a box too.
void tell(int argc, char** argv, const std::string& message, QMessageBox::Icon icon) {
    std::cerr << "quorvals-play: " << message << '\n';
    if (!hasDisplay())
        return;
    QApplication application(argc, argv);
    if (icon == QMessageBox::Critical) {
        quorvals::ErrorBox::show(nullptr, QString::fromStdString(message));
        return;
    }
    QMessageBox box(icon, quorvals::ErrorBox::title(), QString::fromStdString(message),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int report(int argc, char** argv, const std::string& message) {
    tell(argc, argv, message, QMessageBox::Critical);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::cerr << usage;
        return 2;
    }
    const std::string argument = argc == 2 ? argv[1] : "";
    if (argument == "--help") {
        std::cout << usage;
        return 0;
    }
    if (argument == "--version") {
        std::cout << "quorvals-play " QUORVALS_VERSION "\n";
        return 0;
    }
    // Without one the toolkit would abort; a platform named outright (offscreen, say) needs none.
    if (!hasDisplay() && !isSet("QT_QPA_PLATFORM")) {
        std::cerr << "quorvals-play: there is no display to open the window on (neither DISPLAY "
                     "nor WAYLAND_DISPLAY is set)\n";
        return 1;
    }
    try {
        const std::filesystem::path here = ownFolder();
        const std::string installed = (here / QUORVALS_DECK_FROM_BINDIR).lexically_normal();
        std::string folder = argument.empty() ? installed : argument;
        if (quorvals::UserDeck::needsCopy(folder, installed)) {
            const std::string copy = quorvals::UserDeck::copyPathFor(folder, installed);
            if (quorvals::UserDeck::makeFrom(folder, copy) && folder != installed)
                tell(argc, argv,
                     "The quiz cannot save its scores in \"" + folder +
                         "\", so you play your own copy of it, kept with your scores in \"" + copy +
                         "\". Delete that folder to start over.",
                     QMessageBox::Information);
            folder = copy;
        }
        if (::chdir(folder.c_str()) != 0)
            throw quorvals::QuizError("Cannot open folder \"" + folder + "\". " +
                                      std::strerror(errno));
        const std::string quiz = (here / "quorvals").string();
        ::execl(quiz.c_str(), quiz.c_str(), static_cast<char*>(nullptr));
        throw quorvals::QuizError("Cannot start \"" + quiz + "\". " + std::strerror(errno));
    } catch (const quorvals::QuizError& error) {
        return report(argc, argv, error.what());
    }
}
