/*
 * Keeps the learner's list of decks in an INI file in the data folder, as an array "decks" with
 * one group of keys per entry. load reads the whole array into FEntries and drops entries whose
 * folder is not absolute. Callers change entries in memory through entryFor, markPlayed and
 * remove, and nothing reaches the file until save rewrites the whole array. Kinds are stored as
 * text, where kindName and kindNamed map each kind both ways and any unknown text reads as Folder.
 * sorted returns a reordered copy and leaves the stored order alone.
 */
#include "DeckList.h"

#include "QuizError.h"
#include "UserDeck.h"

#include <algorithm>
#include <chrono>
#include <QSettings>

namespace quorvals {

namespace {

// Folder, and any value outside the listed cases, falls through to "folder", which is the name
// kindNamed also gives any text it does not know, so a save and load keeps every kind.
const char* kindName(DeckEntry::Kind kind) {
    switch (kind) {
    case DeckEntry::Kind::Bundled:
        return "bundled";
    case DeckEntry::Kind::Made:
        return "made";
    case DeckEntry::Kind::Ready:
        return "ready";
    case DeckEntry::Kind::Folder:
        break;
    }
    return "folder";
}

// A missing key reads as empty text, and that, like any unknown name, becomes Folder.
DeckEntry::Kind kindNamed(const QString& name) {
    if (name == QLatin1String("bundled"))
        return DeckEntry::Kind::Bundled;
    if (name == QLatin1String("ready"))
        return DeckEntry::Kind::Ready;
    return name == QLatin1String("made") ? DeckEntry::Kind::Made : DeckEntry::Kind::Folder;
}

QString listPath() {
    return QString::fromStdString((dataFolder() / "decks.ini").string());
}

// True only for a path strictly below `folder`, by text alone: "/d/decks/x" is inside "/d/decks",
// but "/d/decks" itself and "/d/decksx" are not, since the character after the prefix must be '/'.
// No ".." or doubled slash is resolved.
bool inside(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

} // namespace

std::string madeDecksFolder() {
    return (dataFolder() / "decks").string();
}

// The bundled deck counts as Quorvals' own whatever its folder; any other kind counts only when
// its folder lies below the made decks' folder or below "copies" in the data folder.
bool DeckEntry::ownCopy() const {
    const std::string data = dataFolder().string();
    return kind == Kind::Bundled || inside(folder, madeDecksFolder()) ||
           inside(folder, data + "/copies");
}

// A missing file gives beginReadArray a count of 0, so the list is empty rather than an error.
DeckList DeckList::load() {
    DeckList list;
    QSettings settings(listPath(), QSettings::IniFormat);
    const int count = settings.beginReadArray(QStringLiteral("decks"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        DeckEntry entry;
        entry.kind = kindNamed(settings.value(QStringLiteral("kind")).toString());
        entry.folder = settings.value(QStringLiteral("folder")).toString().toStdString();
        entry.source = settings.value(QStringLiteral("source")).toString().toStdString();
        entry.sourceDeck = settings.value(QStringLiteral("sourceDeck")).toString().toStdString();
        // The -1 defaults mark the source's size and time as unknown when the keys are absent, and
        // lastPlayed defaults to 0, never played.
        entry.sourceSize = settings.value(QStringLiteral("sourceSize"), -1).toLongLong();
        entry.sourceTime = settings.value(QStringLiteral("sourceTime"), -1).toLongLong();
        entry.lastPlayed = settings.value(QStringLiteral("lastPlayed"), 0).toLongLong();
        // An entry with an empty or relative folder is skipped without error, so it disappears
        // from the file at the next save.
        if (!entry.folder.empty() && entry.folder[0] == '/')
            list.FEntries.push_back(std::move(entry));
    }
    settings.endArray();
    return list;
}

void DeckList::save() const {
    QSettings settings(listPath(), QSettings::IniFormat);
    // The old array is removed first, so when the new list is shorter no stale entries remain past
    // its end.
    settings.remove(QStringLiteral("decks"));
    settings.beginWriteArray(QStringLiteral("decks"), int(FEntries.size()));
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        const DeckEntry& entry = FEntries[i];
        settings.setArrayIndex(int(i));
        settings.setValue(QStringLiteral("kind"), QString::fromLatin1(kindName(entry.kind)));
        settings.setValue(QStringLiteral("folder"), QString::fromStdString(entry.folder));
        settings.setValue(QStringLiteral("source"), QString::fromStdString(entry.source));
        settings.setValue(QStringLiteral("sourceDeck"), QString::fromStdString(entry.sourceDeck));
        settings.setValue(QStringLiteral("sourceSize"), qlonglong(entry.sourceSize));
        settings.setValue(QStringLiteral("sourceTime"), qlonglong(entry.sourceTime));
        settings.setValue(QStringLiteral("lastPlayed"), qlonglong(entry.lastPlayed));
    }
    settings.endArray();
    // sync forces the write now, so status reports whether it reached the file, and only a failure
    // there throws.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw QuizError("Cannot save the list of your decks in \"" + listPath().toStdString() +
                        "\".");
}

// Because the sort is stable, entries with equal lastPlayed keep their stored order. In
// particular, all the never-played ones (0) stay last, in the order they were added.
std::vector<DeckEntry> DeckList::sorted() const {
    std::vector<DeckEntry> sorted = FEntries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const DeckEntry& a, const DeckEntry& b) {
        return a.lastPlayed > b.lastPlayed;
    });
    return sorted;
}

// Matches by folder alone. `kind` is used only for a new entry, so an existing entry keeps its
// kind. The reference points into FEntries and becomes invalid after a later entryFor that adds an
// entry, or after remove.
DeckEntry& DeckList::entryFor(const std::string& folder, DeckEntry::Kind kind) {
    for (DeckEntry& entry : FEntries)
        if (entry.folder == folder)
            return entry;
    DeckEntry entry;
    entry.kind = kind;
    entry.folder = folder;
    FEntries.push_back(std::move(entry));
    return FEntries.back();
}

// Of the Made entries whose source equals `source` exactly, returns the one with the highest
// lastPlayed. A tie keeps the first one met in stored order.
const DeckEntry* DeckList::madeFrom(const std::string& source) const {
    const DeckEntry* found = nullptr;
    for (const DeckEntry& entry : FEntries)
        if (entry.kind == DeckEntry::Kind::Made && entry.source == source &&
            (!found || entry.lastPlayed > found->lastPlayed))
            found = &entry;
    return found;
}

// Adds the entry when it is missing and stamps it with the current wall-clock time in
// milliseconds. Nothing is saved until save is called.
void DeckList::markPlayed(const std::string& folder, DeckEntry::Kind kind) {
    entryFor(folder, kind).lastPlayed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count();
}

// Drops every entry with this folder. If none has it, nothing changes.
void DeckList::remove(const std::string& folder) {
    std::erase_if(FEntries, [&](const DeckEntry& entry) { return entry.folder == folder; });
}

} // namespace quorvals
