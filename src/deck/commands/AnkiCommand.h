#pragma once

#include "writing/DeckWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>

namespace quorvals {

struct AnkiRequest {
    std::string package;
    QString deck;       // that deck and its subdecks; empty for every deck
    QStringList fields; // the picture side and the answer, by name or number; empty for the cards'
    QString font;
    std::string folder;
    WriteOptions options;
    bool choose = false; // print the deck tree and read the deck to make from standard input
};
// The exit status of anki --choose when no deck was chosen: nothing is made.
constexpr int kNothingChosen = 3;
int makeAnkiDeck(const AnkiRequest& request);
// A deck's name as anki --choose prints it and reads it back: on one line, backslashes and
// control characters escaped.
std::string chooserName(const QString& name);
// The deck's own name of one so printed.
QString deckNameOf(const std::string& printed);
// What anki --list prints: the package's decks, note types, their fields and card counts.
std::string ankiListing(const std::string& path);
// What a zip archive given as a word list is, and which command reads it; empty for no zip.
std::string zipArchiveNotice(const std::string& name, const QByteArray& bytes);

} // namespace quorvals
