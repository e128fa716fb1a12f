#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvals {

// The decks the deck window lists: the bundled one, those made from deck files, and the folders
// played, kept in "$XDG_DATA_HOME/quorvals/decks.ini" with when each was last played.
struct DeckEntry {
    enum class Kind { Bundled, Made, Ready, Folder };
    Kind kind = Kind::Folder;
    std::string folder;     // where the quiz plays
    std::string source;     // a made deck's file, or a copied folder's original
    std::string sourceDeck; // the deck of a package it was made from (empty for all), or what a
                            // ready deck is
    std::int64_t sourceSize = -1;
    std::int64_t sourceTime = -1; // its modification time, in nanoseconds
    std::int64_t lastPlayed = 0;  // milliseconds since the epoch; 0 for never

    // Whether Quorvals made the folder, and may delete it (after asking).
    bool ownCopy() const;
};

class DeckList {
public:
    // Reads the list; a missing or unreadable file is an empty list.
    static DeckList load();
    // Writes it whole, or leaves the old one. Throws QuizError.
    void save() const;

    // Most recently played first, the bundled deck among them; never played last.
    std::vector<DeckEntry> sorted() const;
    const std::vector<DeckEntry>& entries() const { return FEntries; }

    // The entry for a folder, made when missing.
    DeckEntry& entryFor(const std::string& folder, DeckEntry::Kind kind);
    // The made deck of a file (and a package's deck) most recently played, or nullptr.
    const DeckEntry* madeFrom(const std::string& source) const;
    void markPlayed(const std::string& folder, DeckEntry::Kind kind);
    void remove(const std::string& folder);

private:
    std::vector<DeckEntry> FEntries;
};

// Where decks made from files go: "$XDG_DATA_HOME/quorvals/decks".
std::string madeDecksFolder();

} // namespace quorvals
