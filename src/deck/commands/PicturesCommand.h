#pragma once

#include "writing/DeckWriter.h"

#include <map>
#include <QString>
#include <set>
#include <string>
#include <vector>

namespace quorvals {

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

} // namespace quorvals
