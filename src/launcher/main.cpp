// quorvals-play [DIR|FILE]: starts the quiz in DIR, or on the deck made from a deck FILE, or
// after the learner chose one of their decks in the deck window. The quiz itself takes no
// arguments and plays in the folder it starts in; this is what a desktop entry or a file manager
// runs.

#include "Arguments.h"
#include "DeckList.h"
#include "DeckWindow.h"
#include "EarlyMaking.h"
#include "ErrorBox.h"
#include "FileDeck.h"
#include "Folder.h"
#include "Installed.h"
#include "QuizError.h"
#include "UserDeck.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <QApplication>
#include <QMessageBox>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const usage =
    "Usage: quorvals-play [DIR | FILE]\n"
    "Plays the quiz on the pictures in DIR, or on a deck made once from FILE (an Anki\n"
    "package, a Mnemosyne .cards export, a .kvtml file or a word list) and kept with its\n"
    "scores. Without either, shows your decks to choose from. DIR and FILE may be file://\n"
    "URIs.\n";

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

bool hasDisplay() {
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

// One application for the whole run: the deck window, the deck maker's windows and the boxes.
std::unique_ptr<QApplication> application;

void startApplication(int& argc, char** argv) {
    if (!application)
        application = std::make_unique<QApplication>(argc, argv);
}

// A player who started from a menu has no terminal, so what is said is shown in a box too.
void tell(int& argc, char** argv, const std::string& message, QMessageBox::Icon icon) {
    std::cerr << "quorvals-play: " << message << '\n';
    if (!hasDisplay())
        return;
    startApplication(argc, argv);
    if (icon == QMessageBox::Critical) {
        quorvals::ErrorBox::show(nullptr, QString::fromStdString(message));
        return;
    }
    QMessageBox box(icon, quorvals::ErrorBox::title(), QString::fromStdString(message),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int report(int& argc, char** argv, const std::string& message) {
    tell(argc, argv, message, QMessageBox::Critical);
    return 1;
}

int run(int& argc, char** argv) {
    if (argc > 2) {
        std::cerr << usage;
        return 2;
    }
    const std::string argument = argc == 2 ? argv[1] : "";
    if (argument == "--help") {
        std::cout << usage << "How it finds, makes and keeps your decks is in the guide:\n  "
                  << quorvals::installedPath(QUORVALS_GUIDE_FROM_HERE, QUORVALS_GUIDE_IN_SOURCE)
                  << '\n';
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
        // This program is installed apart from the others, which it finds from its own folder.
        const std::filesystem::path bin =
            quorvals::installedPath(QUORVALS_BINDIR_FROM_HERE, QUORVALS_BUILT);
        const std::string installed =
            quorvals::installedPath(QUORVALS_DECK_FROM_HERE, QUORVALS_DECK_IN_SOURCE);
        const std::string deckTool = (bin / "quorvals-deck").string();
        auto handedOver = quorvals::FileDeck::takeOver(deckTool);
        std::string folder = quorvals::localPath(argument);
        auto kind = quorvals::DeckEntry::Kind::Folder;
        // Without a display nobody could choose in the window: the bundled deck plays, as always.
        if (folder.empty() && hasDisplay()) {
            startApplication(argc, argv);
            quorvals::DeckWindow window(quorvals::UserDeck::path(), installed, deckTool);
            window.show();
            if (window.exec() != QDialog::Accepted)
                return 0;
            folder = window.folder();
            if (folder == quorvals::UserDeck::path())
                folder = installed;
        } else if (!quorvals::isFolder(folder) && quorvals::FileDeck::isDeckFile(folder)) {
            // A deck made before of a file unchanged since plays without the toolkit's start-up.
            std::string made = quorvals::FileDeck::unchangedDeckFor(folder);
            if (made.empty()) {
                // Started before the toolkit, the deck tool reads the file while it starts; the
                // front may have started it already.
                auto early =
                    handedOver ? handedOver : quorvals::FileDeck::startMaking(folder, deckTool);
                startApplication(argc, argv);
                made = quorvals::FileDeck::deckFor(folder, deckTool, nullptr, false, early);
            }
            if (made.empty())
                return 0;
            folder = made;
            kind = quorvals::DeckEntry::Kind::Made;
        } else if (!quorvals::isFolder(folder) && ::access(folder.c_str(), F_OK) == 0) {
            throw quorvals::QuizError(
                "Quorvals cannot make a deck from \"" + folder +
                "\": it reads Anki packages (.apkg, .colpkg), Mnemosyne exports (.cards), "
                "KWordQuiz and Parley files (.kvtml) and word lists (.txt, .tsv, .csv), and plays "
                "folders of pictures.");
        }
        if (folder.empty())
            folder = installed;
        if (kind == quorvals::DeckEntry::Kind::Folder && folder != installed &&
            ::access(folder.c_str(), F_OK) == 0)
            folder = quorvals::canonical(folder).string();
        std::string original;
        if (quorvals::UserDeck::needsCopy(folder, installed)) {
            const std::string copy = quorvals::UserDeck::copyPathFor(folder, installed);
            if (quorvals::UserDeck::makeFrom(folder, copy) && folder != installed)
                tell(argc, argv,
                     "The quiz cannot save its scores in \"" + folder +
                         "\", so you play your own copy of it, kept with your scores in \"" + copy +
                         "\". Delete that folder to start over.",
                     QMessageBox::Information);
            if (folder == installed)
                kind = quorvals::DeckEntry::Kind::Bundled;
            else
                original = folder;
            folder = copy;
        }
        if (::chdir(folder.c_str()) != 0)
            throw quorvals::QuizError("Cannot open folder \"" + folder + "\". " +
                                      std::strerror(errno));
        quorvals::remember(folder, kind, original);
        handedOver.reset(); // a run not needed after all is not left to the quiz
        application.reset();
        const std::string quiz = (bin / "quorvals").string();
        ::execl(quiz.c_str(), quiz.c_str(), static_cast<char*>(nullptr));
        throw quorvals::QuizError("Cannot start \"" + quiz + "\". " + std::strerror(errno));
    } catch (const quorvals::QuizError& error) {
        return report(argc, argv, error.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    const int status = run(argc, argv);
    // Before the statics go: the toolkit must end while what it uses is still there.
    application.reset();
    return status;
}
