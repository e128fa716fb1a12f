#pragma once

#include "ChineseCharacters.h"
#include "DeckCheck.h"
#include "DeckWriter.h"
#include "ReadyDeck.h"
#include "WordList.h"

#include <map>
#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvals {

class CardPainter;

// What each subcommand of quorvals-deck does once its arguments are parsed. Each returns the
// exit status; bad input throws std::runtime_error with the message for the user.

// How an input is named in messages.
std::string placeName(const std::string& path);

struct WordsRequest {
    std::string list; // a path, or "-"
    Columns columns;
    QString font;
    std::string folder;
    WriteOptions options;
    std::string media; // where the images that fields name are (Anki's collection.media), or empty
};
int makeWordDeck(const WordsRequest& request);

// Draws an image scaled into the picture box, or says why it cannot: any format Qt reads, SVG
// drawn at the size it is shown, bitmaps by the quiz's own decoder. A file is judged by its
// content, whatever its name; `decodedSize`, when given, gets the size it was decoded at, before
// it was fitted (a large JPEG is decoded at a fraction of its size).
Drawing drawImageBytes(const QByteArray& bytes);
Drawing drawImageFile(const std::string& path, QSize* decodedSize = nullptr);

// The answers that --answers gives images: by the path as given, or by the file name.
class PictureAnswers {
public:
    PictureAnswers() = default;
    // Entries that give no answer are refused through the writer.
    PictureAnswers(const std::string& listPath, DeckWriter& writer);
    // The answer for an image: the list's, else its file name without the extension.
    QString answerFor(const QString& imagePath);
    // Names the list gave that no image asked for, in order.
    const std::set<QString>& unused() const { return FUnused; }

private:
    std::map<QString, QString> FAnswers;
    std::set<QString> FUnused;
};

struct PicturesRequest {
    std::vector<std::string> images;
    std::string answers; // the --answers list, or empty
    std::string folder;
    WriteOptions options;
};
int makePictureDeck(const PicturesRequest& request);

enum class ChineseAnswer { Meaning, Pinyin, Jyutping };

struct ChineseRequest {
    int first = 1;
    int count = 100;
    ChineseAnswer answer = ChineseAnswer::Meaning;
    ChineseScript script = ChineseScript::Simplified;
    QString font;
    QString unihan;
    std::string folder;
    WriteOptions options;
};
// `count` pictures from rank `first` on, passing over the characters the deck cannot ask (and, in a
// meaning deck, those whose answer a picture before them or in the folder has already).
int makeChineseDeck(const ChineseRequest& request);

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
std::string ankiListing(const std::string& package);
// What a zip archive given as a word list is, and which command reads it; empty for no zip.
std::string zipArchiveNotice(const std::string& name, const QByteArray& bytes);

// Makes a ready deck of `count` pictures from rank `first` on: passes over what the deck cannot
// ask (and, asking meanings, answers a picture before or in the folder has), says so in one
// line, and draws the rest; the exit status. Readings are shared by nature and draw no warning.
int makeReadyDeck(const std::vector<RankedEntry>& ranked, bool meaning, long long first,
                  long long count, const std::string& one, const std::string& many,
                  CardPainter& painter, const std::string& folder, WriteOptions options);

// What check prints: the problems, the notes, and the summary line last.
std::string checkReport(const DeckCheck& check);

} // namespace quorvals
