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
};
int makeAnkiDeck(const AnkiRequest& request);
// What anki --list prints: the package's decks, note types, their fields and card counts.
std::string ankiListing(const std::string& path);
// What a zip archive given as a word list is, and which command reads it; empty for no zip.
std::string zipArchiveNotice(const std::string& name, const QByteArray& bytes);

} // namespace quorvals
