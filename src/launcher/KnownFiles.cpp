/*
 * Sorts deck files by lowercased extension, picks the quorvals-deck command for each kind, and
 * stamps a file by its size and nanosecond modification time. unchangedDeckFor follows deckFor's
 * quick path: canonical path, then stamp, then the DeckList entry of the last deck made. It
 * returns empty instead of throwing, leaving the message to deckFor.
 */
#include "KnownFiles.h"

#include "DeckList.h"
#include "QuizError.h"
#include "UserDeck.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace quorvals::FileDeck {

namespace {

std::string lowerExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

} // namespace

// The check ignores case: "Words.CSV" counts, and a file without an extension does not.
bool isDeckFile(const std::string& path) {
    const std::string extension = lowerExtension(path);
    for (const char* known : {".apkg", ".colpkg", ".cards", ".kvtml", ".txt", ".tsv", ".csv"})
        if (extension == known)
            return true;
    return false;
}

bool isPackage(const std::string& path) {
    const std::string extension = lowerExtension(path);
    return extension == ".apkg" || extension == ".colpkg";
}

std::string commandFor(const std::string& path) {
    if (isPackage(path))
        return "anki";
    // Every deck file other than a package or a .cards file, such as .kvtml, .txt, .tsv or .csv,
    // uses words.
    return lowerExtension(path) == ".cards" ? "mnemosyne" : "words";
}

// Throws when the file cannot be stat'ed or is not a regular file, such as a directory.
Stamp stampOf(const std::string& file) {
    struct stat status;
    if (::stat(file.c_str(), &status) != 0)
        throw QuizError("Cannot open file \"" + file + "\". " + std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        throw QuizError("\"" + file + "\" is not a file that Quorvals makes a deck from.");
    // Nanoseconds since the epoch: seconds × 1000000000 + nanoseconds, so a change within the same
    // second still counts.
    return {std::int64_t(status.st_size),
            std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

std::string unchangedDeckFor(const std::string& given) {
    try {
        const std::string file = canonical(given).string();
        if (!isDeckFile(file))
            return {};
        const Stamp stamp = stampOf(file);
        const DeckList list = DeckList::load();
        const DeckEntry* last = list.madeFrom(file);
        // The error_code keeps is_directory from throwing; a failure counts as no folder.
        std::error_code error;
        if (last && last->sourceSize == stamp.size && last->sourceTime == stamp.time &&
            std::filesystem::is_directory(last->folder, error))
            return last->folder;
    } catch (const QuizError&) {
        // deckFor says what is wrong, in a window
    }
    return {};
}

} // namespace quorvals::FileDeck
