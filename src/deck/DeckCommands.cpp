/*
 * Builds quiz decks from word lists, picture files and ranked character lists, and words the
 * report of a deck check. Each make function follows the same path: it sets up a DeckWriter, gives
 * it the total, hands it each entry as a place, an answer and a lambda that prepares the drawing,
 * and returns the status from finish(). Text is drawn by the CardPainter. Image files go through
 * drawImageFile, which tries the metafile renderer first and then drawFromReader, where size
 * limits and the BMP and JPEG cases are settled.
 */
#include "DeckCommands.h"

#include "BmpDecoder.h"
#include "CardPainter.h"
#include "ChineseCharacters.h"
#include "InputFile.h"
#include "PictureLoader.h"
#include "PictureRules.h"
#include "QuizError.h"

#include <cstdio>
#include <functional>
#include <future>
#include <limits>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvals {
namespace {

// The most a list may be: the longest real ones are a few megabytes.
constexpr qint64 kMaxListBytes = qint64(256) << 20;
// More pixels than any camera takes is taken for a file that lies about its size.
constexpr qint64 kMaxImagePixels = 200'000'000;

// Places an entry for messages as its input and line, for example "words.txt:12" or "standard
// input:3".
std::string placeOf(const std::string& path, const WordEntry& entry) {
    return placeName(path) + ":" + std::to_string(entry.line);
}

} // namespace

// "-" is the name by which a list is read from standard input, so messages say that instead.
std::string placeName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

int makeWordDeck(const WordsRequest& request) {
    // The list is read whole, up to 256 MB; a zip archive is refused before any parsing, with a
    // notice that names the command that reads it.
    const QByteArray bytes = readInput(request.list, kMaxListBytes);
    if (const std::string notice = zipArchiveNotice(request.list, bytes); !notice.empty())
        throw std::runtime_error(notice);
    const QString name = textOfName(request.list);
    // Read twice, the first time only to count: the progress line gives the whole, and no list
    // is ever held as entries, which take tens of times its bytes.
    int total = 0;
    // Only the counting pass fills this; the second pass gives nullptr. The writer gets it as its
    // note.
    std::string choice;
    try {
        // Parse errors surface in this pass and are prefixed with the list's place name, before
        // any writer or folder is touched.
        readWordList(name, bytes, request.columns, &choice, [&](WordEntry&&) { ++total; });
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(placeName(request.list) + ": " + error.what());
    }
    CardPainter painter(request.font);
    WriteOptions options = request.options;
    options.lookalikes = !request.media.empty(); // drawn texts differ as their texts do
    DeckWriter writer(request.folder, options);
    writer.setTotal(total);
    writer.setNote(choice);
    readWordList(name, bytes, request.columns, nullptr, [&](WordEntry&& entry) {
        const std::string where = placeOf(request.list, entry);
        const std::string answer = entry.answer.toStdString();
        // An entry with text but no answer is refused under its text, since there is no answer to
        // name it by; the entry's own problem wins over the generic message.
        if (entry.answer.isEmpty() && !entry.text.isEmpty()) {
            writer.refuseEntry(where, entry.text.toStdString(),
                               entry.problem.empty() ? "the answer is empty" : entry.problem);
        } else if (!entry.problem.empty()) {
            writer.refuse(where, answer, entry.problem);
        } else if (!entry.images.isEmpty()) {
            // A field names a file of the media folder, never a path of its own.
            const QString& image = entry.images.front();
            const std::string path = request.media + "/" + image.toStdString();
            // A name with a slash, "." or "..", or one that is not a regular file in the media
            // folder, is refused, so a field cannot reach outside that folder.
            struct stat status {};
            if (request.media.empty())
                writer.refuse(where, answer, "an image: give --media FOLDER");
            else if (image.contains('/') || image == QLatin1String("..") ||
                     image == QLatin1String(".") || ::stat(path.c_str(), &status) != 0 ||
                     !S_ISREG(status.st_mode))
                writer.refuse(where, answer,
                              "the image \"" + image.toStdString() + "\" is not in " +
                                  request.media);
            else
                writer.add(
                    where, answer, [&] { return DrawJob([path] { return drawImageFile(path); }); },
                    image);
        } else {
            // Text cards are prepared by the painter built from the request's font.
            writer.add(
                where, answer, [&] { return painter.prepareText(entry.text); }, entry.text);
        }
    });
    // The exit status comes from the writer once every entry is added or refused.
    return writer.finish();
}

namespace {

// Draws what the reader reads; `bitmap` decodes a BMP by the quiz's own rules instead of Qt's.
Drawing drawFromReader(QImageReader& reader, const std::function<Drawing()>& bitmap) {
    // Lets Qt apply the image's stored orientation, so photos come out upright.
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    // The check uses the size the file claims, before any decoding: 20000 x 20000 is 400 million
    // pixels and is refused. An unknown size skips the check.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxImagePixels)
        return "cannot read the image: it claims " + std::to_string(size.width()) + " x " +
               std::to_string(size.height()) + " pixels, more than the " +
               std::to_string(kMaxImagePixels / 1000000) + " million any camera takes";
    // For SVG, the size is the box scaled with its aspect kept; when the source size is unknown
    // the scaled size is empty and the picture is read at its own size.
    if (format == "svg" || format == "svgz") {
        // Vector pictures are drawn at the size they are shown, so they stay sharp.
        const QSize shown = size.scaled(kPictureWidth, kPictureHeight, Qt::KeepAspectRatio);
        if (!shown.isEmpty())
            reader.setScaledSize(shown);
    } else if (format == "bmp") {
        // Qt's reader leaves the rows of a bitmap cut short undefined; the quiz's own decoder
        // refuses such a file. It has no limit of its own, so Qt's is kept.
        const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
        if (qint64(size.width()) * size.height() * 4 > limit)
            return "cannot read the image: at " + std::to_string(size.width()) + " x " +
                   std::to_string(size.height()) + " it is larger than " +
                   std::to_string(QImageReader::allocationLimit()) + " MB";
        return bitmap();
    } else if ((size.width() > 2 * kPictureWidth || size.height() > 2 * kPictureHeight) &&
               format == "jpeg") {
        // A photo is decoded at a fraction of its size where the format can (JPEG's scaled
        // decoding), which is quick and small; twice the box leaves the final scaling smooth.
        // Other formats (PNG among them) are decoded whole all the same and only scaled once
        // more, which a package's thousands of PNGs pay for.
        reader.setScaledSize(
            size.scaled(2 * kPictureWidth, 2 * kPictureHeight, Qt::KeepAspectRatioByExpanding));
    }
    // A failed read leaves a null image, and Qt's error string becomes the message.
    const QImage image = reader.read();
    if (image.isNull())
        return "cannot read the image: " + reader.errorString().toStdString();
    // Every successful path ends in fitPicture, which scales the image into the picture box.
    return CardPainter::fitPicture(image);
}

} // namespace

Drawing drawImageFile(const std::string& path) {
    const QtMessagesConcern concern(path);
    std::unique_ptr<QFile> file;
    try {
        // A file that cannot be opened becomes a drawing that carries the reason, not an
        // exception.
        file = openInput(path);
    } catch (const std::runtime_error& error) {
        return std::string("cannot read the image: ") + error.what();
    }
    try {
        // Metafiles are drawn by the quiz's own renderer, at the size they are shown.
        const QImage metafile = loadMetafileToFit(path, QSize(kPictureWidth, kPictureHeight));
        if (!metafile.isNull())
            return CardPainter::fitPicture(metafile);
    } catch (const QuizError& error) {
        return std::string("cannot read the image: ") + error.what();
    }
    // The lower-cased suffix is only a hint; the next line lets the content decide, so a misnamed
    // file still reads.
    QImageReader reader(file.get(), QFileInfo(textOfName(path)).suffix().toLower().toLatin1());
    reader.setDecideFormatFromContent(true);
    // BMP files are decoded again from the path by the quiz's own loader, whose errors become the
    // message.
    return drawFromReader(reader, [&]() -> Drawing {
        try {
            return CardPainter::fitPicture(loadBitmapFile(path));
        } catch (const QuizError& error) {
            return std::string("cannot read the image: ") + error.what();
        }
    });
}

// Bytes have no name, so the format is taken from the content alone.
Drawing drawImageBytes(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return drawFromReader(reader, [&]() -> Drawing {
        constexpr int kWhole = std::numeric_limits<int>::max();
        const std::optional<DecodedPicture> decoded =
            decodeBmp(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                std::size_t(bytes.size())),
                      TopLeft{kWhole, kWhole});
        if (!decoded)
            return std::string("cannot read the image: Bitmap image is not valid");
        // The decoded pixels are 4 bytes each, so a row is width times 4 bytes: 100 pixels wide
        // gives 400.
        return CardPainter::fitPicture(
            QImage(reinterpret_cast<const uchar*>(decoded->pixels.data()), decoded->width,
                   decoded->height, qsizetype(decoded->width) * 4, QImage::Format_ARGB32));
    });
}

PictureAnswers::PictureAnswers(const std::string& listPath, DeckWriter& writer) {
    const QByteArray bytes = readInput(listPath, kMaxListBytes);
    WordList list;
    try {
        // The answer list is read with the default columns; a parse error is prefixed with the
        // list's place name.
        list = readTextList(bytes, Columns{});
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(placeName(listPath) + ": " + error.what());
    }
    for (const WordEntry& entry : list) {
        // Entries with a problem are refused through the writer and left out of the lookup.
        if (!entry.problem.empty()) {
            writer.refuse(placeOf(listPath, entry), entry.answer.toStdString(), entry.problem);
            continue;
        }
        // emplace does not overwrite, so when a name appears twice the first answer stands.
        FAnswers.emplace(entry.text, entry.answer);
        // Each name starts out unused and is struck off when answerFor finds it.
        FUnused.insert(entry.text);
    }
}

QString PictureAnswers::answerFor(const QString& imagePath) {
    const QString fileName = QFileInfo(imagePath).fileName();
    // The path as given is tried first, then the bare file name: for "photos/cat.jpg", first that,
    // then "cat.jpg".
    for (const QString& key : {imagePath, fileName})
        if (const auto found = FAnswers.find(key); found != FAnswers.end()) {
            FUnused.erase(key);
            return found->second;
        }
    // completeBaseName drops only the last suffix: "cat.pic.jpg" gives "cat.pic".
    return QFileInfo(imagePath).completeBaseName();
}

int makePictureDeck(const PicturesRequest& request) {
    // A 48-megapixel PNG, which no reader can decode at a reduced size, fits; more does not.
    QImageReader::setAllocationLimit(256);
    WriteOptions options = request.options;
    // Pictures are checked for lookalikes always, unlike word decks, where that hangs on --media.
    options.lookalikes = true;
    DeckWriter writer(request.folder, options);
    writer.setTotal(int(request.images.size()));
    PictureAnswers answers;
    if (!request.answers.empty())
        answers = PictureAnswers(request.answers, writer);
    for (const std::string& image : request.images) {
        const QString path = textOfName(image);
        // The answer is looked up before the folder test, so a list name that matches a folder is
        // not reported as unused.
        const QString answer = answers.answerFor(path);
        if (isFolder(image)) {
            writer.refuse(image, QDir(path).dirName().toStdString(),
                          "a folder, not an image (to take its images, give " +
                              QDir(path).filePath("*").toStdString() + ")");
            continue;
        }
        writer.add(
            image, answer.toStdString(),
            [&] { return DrawJob([image] { return drawImageFile(image); }); }, path);
    }
    writer.flush();
    // A std::set, so the names come out in sorted order.
    for (const QString& name : answers.unused())
        std::fprintf(stderr, "warning: --answers names \"%s\", which is not among the images\n",
                     qPrintable(name));
    return writer.finish();
}

int makeReadyDeck(const std::vector<RankedEntry>& ranked, bool meaning, long long first,
                  long long count, const std::string& one, const std::string& many,
                  CardPainter& painter, const std::string& folder, WriteOptions options) {
    // Only a meaning deck passes over answers already in the folder; the painter's
    // missingCharacter test is what the chooser is given to find texts the deck cannot ask.
    const ReadyCards chosen = chooseReadyCards(
        ranked, first, count, !meaning, meaning ? answersInFolder(folder) : std::set<std::string>{},
        [&](const QString& text) { return painter.missingCharacter(text); });
    // Readings are shared by nature, so only meaning decks treat answers as their own.
    options.answersShared = !meaning;
    // one and many are the singular and plural nouns the passed-over line uses.
    if (const std::string line = passedOverLine(chosen, one, many); !line.empty())
        std::fprintf(stderr, "%s\n", line.c_str());
    // For example, 80 cards made for a count of 100 from rank 1 prints "Only 80 of the 100
    // pictures asked for can be made from rank 1 on".
    if (!chosen.rankedEnough)
        std::fprintf(stderr,
                     "Only %zu of the %lld pictures asked for can be made from rank %lld on\n",
                     chosen.cards.size(), count, first);
    DeckWriter writer(folder, options);
    writer.setTotal(int(chosen.cards.size()));
    // Each card is placed in messages by its rank and text, such as "rank 12 (字)".
    for (const ReadyCard& card : chosen.cards)
        writer.add(
            "rank " + std::to_string(card.rank) + " (" + card.text.toStdString() + ")",
            card.answer.toStdString(), [&] { return painter.prepareText(card.text); }, card.text);
    return writer.finish();
}

int makeChineseDeck(const ChineseRequest& request) {
    // Reading the database takes longest; the fonts load meanwhile.
    std::future<std::vector<ChineseCharacter>> reading =
        std::async(std::launch::async, [folder = request.unihan, script = request.script] {
            return rankedChineseCharacters(folder, script);
        });
    CardPainter painter(request.font);
    // The waiting line is shown only when not quiet and standard error is a terminal, since the
    // line is erased afterwards with terminal codes.
    const bool showReading = !request.options.quiet && ::isatty(STDERR_FILENO);
    if (showReading)
        std::fputs("Reading the Unihan database...", stderr);
    // get() waits for the reading and rethrows anything the reading threw.
    const std::vector<ChineseCharacter> characters = reading.get();
    if (showReading)
        std::fputs("\r\033[K", stderr);
    std::vector<RankedEntry> ranked;
    ranked.reserve(characters.size());
    for (const ChineseCharacter& character : characters)
        ranked.push_back(
            {character.character, request.answer == ChineseAnswer::Pinyin     ? character.pinyin
                                  : request.answer == ChineseAnswer::Jyutping ? character.jyutping
                                                                              : character.meaning});
    return makeReadyDeck(ranked, request.answer == ChineseAnswer::Meaning, request.first,
                         request.count, "character", "characters", painter, request.folder,
                         request.options);
}

std::string checkReport(const DeckCheck& check) {
    std::string report;
    for (const std::string& problem : check.problems)
        report += problem + "\n";
    for (const std::string& note : check.notes)
        report += "note: " + note + "\n";
    // The summary reads, for example, "12 pictures, 11 the quiz can show: 1 problem (2 notes)";
    // counts of 1 take the singular.
    report += std::to_string(check.pictures) + " picture" + (check.pictures == 1 ? "" : "s") +
              ", " + std::to_string(check.showable) + " the quiz can show: " +
              (check.sound() ? "the deck is sound"
                             : std::to_string(check.problems.size()) + " problem" +
                                   (check.problems.size() == 1 ? "" : "s")) +
              (check.notes.empty() ? ""
                                   : " (" + std::to_string(check.notes.size()) + " note" +
                                         (check.notes.size() == 1 ? "" : "s") + ")") +
              "\n";
    return report;
}

} // namespace quorvals
