// quorvals-deck words: a picture for each entry of a word list.

#include "commands/WordsCommand.h"

#include "commands/AnkiCommand.h"
#include "drawing/CardPainter.h"
#include "drawing/ImageDrawing.h"
#include "input/InputFile.h"
#include "lists/MnemosyneCards.h"
#include "PictureRules.h"
#include "writing/DeckWriter.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvals {

std::string placeOf(const std::string& path, const WordEntry& entry) {
    return placeName(path) + ":" + std::to_string(entry.line);
}

namespace {

void addWordEntry(const WordsRequest& request, CardPainter& painter, DeckWriter& writer,
                  WordEntry&& entry) {
    const std::string where = placeOf(request.list, entry);
    const std::string answer = entry.answer.toStdString();
    if (entry.answer.isEmpty() && !entry.text.isEmpty()) {
        writer.refuseEntry(where, entry.text.toStdString(),
                           entry.problem.empty() ? "the answer is empty" : entry.problem);
    } else if (!entry.problem.empty()) {
        writer.refuse(where, answer, entry.problem);
    } else if (!entry.images.isEmpty() && entry.imagesBesideList) {
        // Parley names a picture by a path from the vocabulary file's folder, or a file URL.
        QString image = entry.images.front();
        if (image.startsWith(QLatin1String("file://")))
            image = QUrl(image).toLocalFile();
        const std::string path = image.startsWith('/')
                                     ? image.toStdString()
                                     : QFileInfo(QString::fromStdString(request.list))
                                           .dir()
                                           .filePath(image)
                                           .toStdString();
        writer.add(
            where, answer, [&] { return DrawJob([path] { return drawImageFile(path); }); }, image);
    } else if (!entry.images.isEmpty()) {
        // A field names a file of the media folder, never a path of its own.
        const QString& image = entry.images.front();
        const std::string path = request.media + "/" + image.toStdString();
        struct stat status {};
        if (request.media.empty())
            writer.refuse(where, answer, "an image: give --media FOLDER");
        else if (image.contains('/') || image == QLatin1String("..") ||
                 image == QLatin1String(".") || ::stat(path.c_str(), &status) != 0 ||
                 !S_ISREG(status.st_mode))
            writer.refuse(where, answer,
                          "the image \"" + image.toStdString() + "\" is not in " + request.media);
        else
            writer.add(
                where, answer, [&] { return DrawJob([path] { return drawImageFile(path); }); },
                image);
    } else {
        writer.add(
            where, answer, [&] { return painter.prepareText(entry.text); }, entry.text);
    }
}

// Mnemosyne's .cards export holds its media: --media names nothing it could need.
int makeMnemosyneDeck(const WordsRequest& request, const QByteArray& bytes) {
    if (!request.media.empty())
        throw std::runtime_error("--media " + request.media + " is given, but " +
                                 placeName(request.list) +
                                 " is a Mnemosyne export, which holds its own images");
    std::optional<MnemosyneCards> cards;
    try {
        cards.emplace(bytes);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(placeName(request.list) + ": " + error.what());
    }
    WriteOptions options = request.options;
    options.lookalikes = true;
    CardPainter painter(request.font);
    DeckWriter writer(request.folder, options);
    writer.setTotal(int(cards->entries().size()));
    for (const WordEntry& entry : cards->entries()) {
        const std::string where = placeName(request.list) + ", card " + std::to_string(entry.line);
        const std::string answer = entry.answer.toStdString();
        if (!entry.problem.empty()) {
            writer.refuse(where, answer, entry.problem);
        } else if (entry.answer.isEmpty()) {
            writer.refuseEntry(where, entry.text.toStdString(), "the answer is empty");
        } else if (!entry.images.isEmpty()) {
            const QString& image = entry.images.front();
            if (!cards->hasMedia(image)) {
                writer.refuse(where, answer,
                              "the image \"" + image.toStdString() + "\" is not in the archive");
                continue;
            }
            std::size_t held = 0;
            writer.add(
                where, answer,
                [&] {
                    return mediaDrawJob(
                        image, [&] { return cards->media(image); }, &held);
                },
                image, &held);
        } else {
            writer.add(
                where, answer, [&] { return painter.prepareText(entry.text); }, entry.text);
        }
    }
    return writer.finish();
}

} // namespace

int makeWordDeck(const WordsRequest& request) {
    const QByteArray bytes = readInput(request.list, kMaxListBytes);
    if (isMnemosyneCards(bytes) || (bytes.startsWith("PK\x03\x04") &&
                                    QString::fromStdString(request.list)
                                        .endsWith(QLatin1String(".cards"), Qt::CaseInsensitive)))
        return makeMnemosyneDeck(request, bytes);
    if (const std::string notice = zipArchiveNotice(request.list, bytes); !notice.empty())
        throw std::runtime_error(notice);
    const QString name = textOfName(request.list);
    // Read once. Only a progress line needs the whole beforehand, and then a first reading counts
    // the entries; no list is ever held as entries, which take tens of times its bytes. A list
    // that cannot be read fails before its first entry, so it still fails before anything is made.
    const bool progress = !request.options.quiet && ::isatty(STDERR_FILENO);
    const auto listError = [&](const std::runtime_error& error) {
        return std::runtime_error(placeName(request.list) + ": " + error.what());
    };
    int total = 0;
    bool images = false;
    // A media folder is checked against the list before anything is made.
    if (progress || !request.media.empty()) {
        try {
            readWordList(name, bytes, request.columns, nullptr, [&](WordEntry&& entry) {
                ++total;
                images = images || (!entry.images.isEmpty() && !entry.imagesBesideList);
            });
        } catch (const std::runtime_error& error) {
            throw listError(error);
        }
    }
    // A folder of images given for a list that names none is a mistake to say, not to pass over.
    if (!request.media.empty() && !images)
        throw std::runtime_error("--media " + request.media + " is given, but no field of " +
                                 placeName(request.list) +
                                 " names an image (as <img src=\"...\"> does)");
    WriteOptions options = request.options;
    options.lookalikes = !request.media.empty(); // drawn texts differ as their texts do
    // Made at the first entry, so that a list that cannot be read is told of first.
    std::optional<CardPainter> painterMade;
    std::optional<DeckWriter> writerMade;
    const auto makeWriter = [&] {
        painterMade.emplace(request.font);
        writerMade.emplace(request.folder, options);
        // Without a progress line, the lines bound the entries: room for the names is taken at
        // once, never grown by copying.
        writerMade->setTotal(progress ? total
                                      : int(std::min<qsizetype>(bytes.count('\n') + 1,
                                                                std::numeric_limits<int>::max())));
    };
    std::string choice;
    bool entered = false; // what fails from here on is no fault of the list
    try {
        readWordList(name, bytes, request.columns, &choice, [&](WordEntry&& entry) {
            entered = true;
            if (!writerMade)
                makeWriter();
            addWordEntry(request, *painterMade, *writerMade, std::move(entry));
        });
    } catch (const std::runtime_error& error) {
        if (entered)
            throw;
        throw listError(error);
    }
    if (!writerMade)
        makeWriter();
    writerMade->setNote(choice);
    return writerMade->finish();
}

} // namespace quorvals
