/*
 * Turns a file: URI argument into a local path, refusing one for another host, and records a
 * played folder in the deck list, where a QuizError from loading or saving is printed to standard
 * error and otherwise ignored.
 */
#include "Arguments.h"

#include "QuizError.h"

#include <iostream>
#include <QByteArray>
#include <QUrl>

namespace quorvals {

std::string localPath(const std::string& argument) {
    if (argument.rfind("file:", 0) != 0)
        return argument;
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(argument));
    if (!url.isValid() || !url.isLocalFile() ||
        (!url.host().isEmpty() && url.host() != "localhost"))
        throw QuizError("Cannot open \"" + argument +
                        "\": Quorvals opens files and folders on this computer only.");
    return url.toLocalFile().toStdString();
}

void remember(const std::string& folder, DeckEntry::Kind kind, const std::string& original) {
    try {
        DeckList list = DeckList::load();
        DeckEntry& entry = list.entryFor(folder, kind);
        // Only the first recorded source is kept: a later original does not replace it.
        if (!original.empty() && entry.source.empty())
            entry.source = original;
        list.markPlayed(folder, entry.kind);
        list.save();
    } catch (const QuizError& error) {
        std::cerr << "quorvals-play: " << error.what() << '\n';
    }
}

} // namespace quorvals
