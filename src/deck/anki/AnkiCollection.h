#pragma once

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

struct AnkiCard {
    long long noteId = 0;
    long long deckId = 0;
    long long ord = 0;   // the template's number, or the cloze deletion's number less 1
    int noteType = -1;   // into AnkiCollection::noteTypes
    int note = 0;        // the note's position in the package, from 1
    QStringList fields;  // the note's fields, as HTML
    QList<bool> notUtf8; // of each field: its bytes were not UTF-8, and its text is not theirs
};

// The decks, note types and cards of a collection, cards in the order of the package: by note,
// then by template.
struct AnkiCollection {
    std::vector<AnkiDeck> decks; // by name
    std::vector<AnkiNoteType> noteTypes;
    std::vector<AnkiCard> cards;

    const AnkiDeck* deck(long long id) const;
};

// Reads the database at path, the older schema (note types and decks as JSON in col) or the
// newer one (their own tables). The file must be a private copy: it is opened read-only,
// without trusting its schema. Throws AnkiError.
AnkiCollection readAnkiCollection(const std::string& path);

} // namespace quorvals
