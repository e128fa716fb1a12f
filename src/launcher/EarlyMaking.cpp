#include "EarlyMaking.h"

#include "DeckList.h"
#include "KnownFiles.h"
#include "QuizError.h"
#include "UserDeck.h"

#include <cstdlib>
#include <filesystem>
#include <QStringList>
#include <sstream>

namespace quorvals::FileDeck {

namespace {

namespace fs = std::filesystem;

// The run handed over: "PID IN OUT ERR FOLDER FILE", FOLDER a making folder's name in the made
// decks' folder, FILE the rest.
const char* const kHandedOver = "QUORVALS_MAKING";

} // namespace

QStringList makingArguments(const std::string& file, const fs::path& out) {
    QStringList arguments{QString::fromStdString(commandFor(file))};
    if (isPackage(file))
        arguments << QStringLiteral("--choose");
    return arguments << QStringLiteral("--") << QString::fromStdString(file)
                     << QString::fromStdString(out.string());
}

EarlyMaking::EarlyMaking(const std::string& deckFile, const std::string& tool)
    : file(deckFile), deckTool(tool), temporary(madeDecksFolder()),
      run(tool, makingArguments(file, temporary.path() / "deck"), isPackage(file)) {}

EarlyMaking::EarlyMaking(const std::string& deckFile, const std::string& tool,
                         const std::string& folder, const DeckToolRun::Handle& handle)
    : file(deckFile), deckTool(tool), temporary(madeDecksFolder(), folder), run(handle) {}

std::shared_ptr<EarlyMaking> startMaking(const std::string& given, const std::string& deckTool) {
    try {
        const std::string file = canonical(given).string();
        if (!isDeckFile(file))
            return {};
        (void)stampOf(file);
        const DeckList list = DeckList::load();
        for (const DeckEntry& entry : list.entries())
            if (entry.kind == DeckEntry::Kind::Made && entry.source == file &&
                fs::is_directory(entry.folder))
                return {}; // updated, or chosen among, first
        return std::make_shared<EarlyMaking>(file, deckTool);
    } catch (const QuizError&) {
        return {}; // deckFor says what is wrong, in a window
    }
}

void handOver(const EarlyMaking& making) {
    const DeckToolRun::Handle handle = making.run.keptAcrossExec();
    std::ostringstream text;
    text << handle.pid << ' ' << handle.in << ' ' << handle.out << ' ' << handle.err << ' '
         << making.temporary.path().filename().string() << ' ' << making.file;
    ::setenv(kHandedOver, text.str().c_str(), 1);
}

std::shared_ptr<EarlyMaking> takeOver(const std::string& deckTool) {
    const char* value = std::getenv(kHandedOver);
    if (!value)
        return {};
    std::istringstream text{std::string(value)};
    // Nothing the launcher starts after this is to take it.
    ::unsetenv(kHandedOver);
    DeckToolRun::Handle handle;
    std::string folder, file;
    text >> handle.pid >> handle.in >> handle.out >> handle.err >> folder;
    if (!text || text.get() != ' ' || !std::getline(text, file, '\0') || file.empty() ||
        !DeckToolRun::canTakeOn(handle))
        return {};
    try {
        return std::make_shared<EarlyMaking>(file, deckTool, folder, handle);
    } catch (const QuizError&) {
        return {}; // no making folder: the deck is made as if nothing was handed over
    }
}

} // namespace quorvals::FileDeck
