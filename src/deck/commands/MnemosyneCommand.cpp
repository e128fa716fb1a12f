// quorvals-deck mnemosyne: a picture for each card of a Mnemosyne export.

#include "commands/MnemosyneCommand.h"

#include "commands/AnkiCommand.h"
#include "commands/WordsCommand.h"
#include "drawing/CardPainter.h"
#include "drawing/ImageDrawing.h"
#include "input/InputFile.h"
#include "lists/MnemosyneCards.h"

#include <optional>
#include <stdexcept>

namespace quorvals {

// Expects the archive's bytes already read, so a caller that has sniffed the input needn't read it
// twice. Its media travel inside the archive.
int makeMnemosyneCardsDeck(const MnemosyneRequest& request, const QByteArray& bytes) {
    // The archive holds its media: --media names nothing it could need.
    if (!request.media.empty())
        throw std::runtime_error("--media " + request.media + " is given, but " +
                                 placeName(request.file) +
                                 " is a Mnemosyne .cards export, which holds its own images");
    // Parsed inside the try so that a failure is rethrown with the file's name in front; the
    // optional lets the cards live past the try block.
    std::optional<MnemosyneCards> cards;
    try {
        cards.emplace(bytes);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(placeName(request.file) + ": " + error.what());
    }
    WriteOptions options = request.options;
    // Always on here. The word-list path turns it on only when --media is given, that is, when
    // cards may be images.
    options.lookalikes = true;
    CardPainter painter(request.font);
    DeckWriter writer(request.folder, options);
    // The archive is parsed whole, so the total is the exact card count.
    writer.setTotal(int(cards->entries().size()));
    for (const WordEntry& entry : cards->entries()) {
        const std::string where = placeName(request.file) + ", card " + std::to_string(entry.line);
        const std::string answer = entry.answer.toStdString();
        // A problem recorded on the card wins over an empty answer. A card with an empty answer is
        // refused by its text, having no answer to name it by.
        if (!entry.problem.empty()) {
            writer.refuse(where, answer, entry.problem);
        } else if (entry.answer.isEmpty()) {
            writer.refuseEntry(where, entry.text.toStdString(), "the answer is empty");
        } else if (!entry.images.isEmpty()) {
            // Only a card's first image is drawn. One absent from the archive refuses that card
            // alone, and continue skips the add.
            const QString& image = entry.images.front();
            if (!cards->hasMedia(image)) {
                writer.refuse(where, answer,
                              "the image \"" + image.toStdString() + "\" is not in the archive");
                continue;
            }
            // One counter per card, given by address both to the job that mediaDrawJob makes and
            // to writer.add.
            std::size_t held = 0;
            writer.add(
                where, answer,
                [&] {
                    // The image's bytes are fetched through the inner lambda only when the job is
                    // built, not while the list is walked.
                    return mediaDrawJob(
                        image, [&] { return cards->media(image); }, &held);
                },
                image, &held);
        } else {
            writer.add(
                where, answer, [&] { return painter.prepareText(entry.text); }, entry.text);
        }
    }
    // The exit status that the writer reports.
    return writer.finish();
}

int makeMnemosyneDeck(const MnemosyneRequest& request) {
    const QByteArray bytes = readInput(request.file, kMaxListBytes);
    // Zip local-file-header and end-of-central-directory signatures; the second matches an empty
    // archive.
    const bool zip = bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
    // An Anki package is told of as words tells of it; any other zip is read for its log.
    if (zip && !isMnemosyneCards(bytes) && bytes.contains("collection.anki2"))
        throw std::runtime_error(zipArchiveNotice(request.file, bytes));
    // Every zip that is not an Anki package comes here, so one that isn't a .cards export fails in
    // the parse with the file's name.
    if (zip)
        return makeMnemosyneCardsDeck(request, bytes);
    // Non-zip input is the tab-separated export, read as a word list in Mnemosyne's text mode;
    // --media is passed on for its images.
    Columns columns;
    columns.mnemosyneText = true;
    return makeWordDeck(
        {request.file, columns, request.font, request.folder, request.options, request.media});
}

} // namespace quorvals
