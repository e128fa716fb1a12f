#pragma once

#include "DeckToolRun.h"
#include "MakingFolder.h"

#include <filesystem>
#include <memory>
#include <QStringList>
#include <string>

namespace quorvals::FileDeck {

// What quorvals-deck is run with to make the whole deck of `file` into `out`; a package's run
// first asks which of its decks.
QStringList makingArguments(const std::string& file, const std::filesystem::path& out);

// quorvals-deck started on a deck file of which no deck was made yet, before any window, so that
// the tool reads the file while the toolkit starts; FileDeck::deckFor takes it on.
struct EarlyMaking {
    EarlyMaking(const std::string& deckFile, const std::string& tool);
    // The run handed over by the program this one was before its exec.
    EarlyMaking(const std::string& deckFile, const std::string& tool, const std::string& folder,
                const DeckToolRun::Handle& handle);

    const std::string file; // as canonical() gives it
    const std::string deckTool;
    const MakingFolder temporary; // outlives the run
    DeckToolRun run;
};

// Null where deckFor has something else to do first, or says what is wrong.
std::shared_ptr<EarlyMaking> startMaking(const std::string& given, const std::string& deckTool);

// Keeps the run for the program this one is about to exec, which takes it on with takeOver.
void handOver(const EarlyMaking& making);
// The run handed over, if one was and it is sound; null otherwise. Takes it once.
std::shared_ptr<EarlyMaking> takeOver(const std::string& deckTool);

} // namespace quorvals::FileDeck
