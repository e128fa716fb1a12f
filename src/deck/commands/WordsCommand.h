#pragma once

#include "lists/WordList.h"
#include "writing/DeckWriter.h"

#include <QString>
#include <string>

namespace quorvals {

// What each subcommand of quorvals-deck does once its arguments are parsed is in its own file
// here. Each returns the exit status; bad input throws std::runtime_error with the message for
// the user.

struct WordsRequest {
    std::string list; // a path, or "-"
    Columns columns;
    QString font;
    std::string folder;
    WriteOptions options;
    std::string media; // where the images that fields name are (Anki's collection.media), or empty
};
int makeWordDeck(const WordsRequest& request);

// Where an entry of a list is, in messages: "words.txt:3".
std::string placeOf(const std::string& path, const WordEntry& entry);

} // namespace quorvals
