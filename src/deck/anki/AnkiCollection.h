#pragma once

#include <functional>
#include <map>
#include <memory>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvals {

// What is wrong with a package, in words for its user.
class AnkiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AnkiTemplate {
    QString name;
    QString question; // its front template, as {{Front}}
    QString answer;   // its back template
};

struct AnkiNoteType {
    long long id = 0;
    QString name;
    bool cloze = false;
    QStringList fields; // in their order
    std::vector<AnkiTemplate> templates;
};

struct AnkiDeck {
    long long id = 0;
    QString name; // levels joined by "::", as Anki shows them
};

// A card as it is read, with its note: valid only while the call given it runs.
struct AnkiCard {
    long long noteId = 0;
    long long deckId = 0;
    long long ord = 0;   // the template's number, or the cloze deletion's number less 1
    int noteType = -1;   // into AnkiCollection::noteTypes
    int note = 0;        // the note's position in the package, from 1
    QStringList fields;  // the note's fields, as HTML
    QList<bool> notUtf8; // of each field: its bytes were not UTF-8, and its text is not theirs
};

class AnkiDatabase;

// The decks and note types of a collection, and its cards read from it as they are asked for,
// one at a time: however many notes it holds, only one is kept.
class AnkiCollection {
public:
    // Opens the database at path, the older schema (note types and decks as JSON in col) or the
    // newer one (their own tables). The file must be a private copy: it is mapped read-only,
    // without trusting its schema, and may be removed once this returns. Throws AnkiError.
    explicit AnkiCollection(const std::string& path);
    ~AnkiCollection();
    AnkiCollection(const AnkiCollection&) = delete;
    AnkiCollection& operator=(const AnkiCollection&) = delete;

    const std::vector<AnkiDeck>& decks() const { return FDecks; } // by name
    const std::vector<AnkiNoteType>& noteTypes() const { return FNoteTypes; }

    // Calls `each` for the cards in the order of the package: by note, then by template, until
    // it returns false. Without `fields` a card's fields are left empty, though they are still
    // read, so that every pass meets the same damage. Throws AnkiError.
    void forEachCard(const std::function<bool(const AnkiCard&)>& each, bool fields = true) const;

private:
    std::unique_ptr<AnkiDatabase> FDb;
    std::vector<AnkiDeck> FDecks;
    std::vector<AnkiNoteType> FNoteTypes;
    std::map<long long, int> FTypeIndex; // a note type's id to its place in FNoteTypes
};

} // namespace quorvals
