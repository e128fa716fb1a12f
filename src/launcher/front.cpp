// quorvals-play [DIR|FILE]: what the desktop runs. A deck file whose deck was made before and
// has not changed since plays at once; everything else (the deck window, making a deck, every
// message) is the windowed launcher's, which this program becomes; a deck file of which no deck
// was made yet is given to the deck tool first. It loads no toolkit beyond Qt Core, so that a
// reopened deck starts about as fast as the quiz alone.

#include "Arguments.h"
#include "DeckList.h"
#include "EarlyMaking.h"
#include "Folder.h"
#include "Installed.h"
#include "KnownFiles.h"
#include "QuizError.h"
#include "UserDeck.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Plays the unchanged deck of a deck file, if that is what `argument` is; returns otherwise.
void playAtOnce(const std::string& argument) {
    try {
        const std::string file = quorvals::localPath(argument);
        if (quorvals::isFolder(file) || !quorvals::FileDeck::isDeckFile(file))
            return;
        const std::string deck = quorvals::FileDeck::unchangedDeckFor(file);
        const std::string installed =
            quorvals::installedPath(QUORVALS_DECK_FROM_HERE, QUORVALS_DECK_IN_SOURCE);
        if (deck.empty() || quorvals::UserDeck::needsCopy(deck, installed))
            return;
        // Should the quiz not start, the launcher is given the folder it was started in.
        const int started = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (started < 0 || ::chdir(deck.c_str()) != 0)
            return;
        quorvals::remember(deck, quorvals::DeckEntry::Kind::Made, "");
        const std::string quiz = quorvals::ownFolder() + "/quorvals";
        ::execl(quiz.c_str(), quiz.c_str(), static_cast<char*>(nullptr));
        if (::fchdir(started) != 0)
            std::exit(1);
    } catch (const quorvals::QuizError&) {
        // the windowed launcher says what is wrong, in a box
    }
}

// Starts the deck tool on a deck file of which no deck was made yet, and hands it to the windowed
// launcher, so that the tool reads the file while the launcher starts; null otherwise.
std::shared_ptr<quorvals::FileDeck::EarlyMaking> startMaking(const std::string& argument) {
    try {
        const std::string file = quorvals::localPath(argument);
        if (quorvals::isFolder(file))
            return {};
        auto making =
            quorvals::FileDeck::startMaking(file, quorvals::ownFolder() + "/quorvals-deck");
        if (!making || !making->run.startError().empty())
            return {}; // the windowed launcher tries again, and says why it cannot
        quorvals::FileDeck::handOver(*making);
        return making;
    } catch (const quorvals::QuizError&) {
        return {}; // the windowed launcher says what is wrong, in a box
    }
}

} // namespace

int main(int argc, char** argv) {
    // Should the windowed launcher not start, the tool is stopped and its folder removed as this
    // returns.
    std::shared_ptr<quorvals::FileDeck::EarlyMaking> making;
    // The windowed launcher refuses to start without a display; so would these.
    if (argc == 2 && (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM"))) {
        playAtOnce(argv[1]);
        making = startMaking(argv[1]);
    }
    // Its name stays this program's, as the toolkit names the windows after it.
    const std::string launcher =
        quorvals::installedPath(QUORVALS_WINDOW_FROM_HERE, QUORVALS_BUILT_WINDOW);
    ::execv(launcher.c_str(), argv);
    std::cerr << "quorvals-play: Cannot start \"" << launcher << "\". " << std::strerror(errno)
              << '\n';
    return 1;
}
