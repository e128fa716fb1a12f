// quorvals-deck pictures: a picture for each image, its answer from its name or a list.

#include "commands/PicturesCommand.h"

#include "commands/WordsCommand.h"
#include "drawing/ImageDrawing.h"
#include "Folder.h"
#include "input/InputFile.h"
#include "PictureRules.h"

#include <cstdio>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <stdexcept>

namespace quorvals {

// A list that can't be read throws with its name; entries with a problem are refused through the
// writer and kept out of the map.
PictureAnswers::PictureAnswers(const std::string& listPath, DeckWriter& writer) {
    const QByteArray bytes = readInput(listPath, kMaxListBytes);
    WordList list;
    try {
        list = readTextList(bytes, Columns{});
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(placeName(listPath) + ": " + error.what());
    }
    for (const WordEntry& entry : list) {
        if (!entry.problem.empty()) {
            writer.refuse(placeOf(listPath, entry), entry.answer.toStdString(), entry.problem);
            continue;
        }
        // map::emplace keeps the first answer when a name repeats, and the set holds that name
        // once.
        FAnswers.emplace(entry.text, entry.answer);
        FUnused.insert(entry.text);
    }
}

// The path as given is tried before the bare file name: "shots/cat.jpg" matches a key
// "shots/cat.jpg", else "cat.jpg". A matched key leaves the unused set. The fallback for
// "cat.tar.gz" is "cat.tar".
QString PictureAnswers::answerFor(const QString& imagePath) {
    const QString fileName = QFileInfo(imagePath).fileName();
    for (const QString& key : {imagePath, fileName})
        if (const auto found = FAnswers.find(key); found != FAnswers.end()) {
            FUnused.erase(key);
            return found->second;
        }
    return QFileInfo(imagePath).completeBaseName();
}

int makePictureDeck(const PicturesRequest& request) {
    // A 48-megapixel PNG, which no reader can decode at a reduced size, fits; more does not.
    QImageReader::setAllocationLimit(256);
    WriteOptions options = request.options;
    options.lookalikes = true;
    DeckWriter writer(request.folder, options);
    writer.setTotal(int(request.images.size()));
    // Left empty without --answers, so every image falls back to its base name.
    PictureAnswers answers;
    if (!request.answers.empty())
        answers = PictureAnswers(request.answers, writer);
    for (const std::string& image : request.images) {
        const QString path = textOfName(image);
        // Looked up before the folder check, so a list name that matches a folder is not reported
        // as unused.
        const QString answer = answers.answerFor(path);
        if (isFolder(image)) {
            writer.refuse(image, QDir(path).dirName().toStdString(),
                          "a folder, not an image (to take its images, give " +
                              QDir(path).filePath("*").toStdString() + ")");
            continue;
        }
        // The path is copied into the job, and the file is decoded only when the job runs.
        writer.add(
            image, answer.toStdString(),
            [&] { return DrawJob([image] { return drawImageFile(image); }); }, path);
    }
    writer.flush();
    // Complete only now that every image has been looked up. std::set yields the names sorted.
    for (const QString& name : answers.unused())
        std::fprintf(stderr, "warning: --answers names \"%s\", which is not among the images\n",
                     qPrintable(name));
    return writer.finish();
}

} // namespace quorvals
