/*
 * Records which store lines name a picture on disk, keyed by the position of the name's first
 * line. addPicture sets that flag, counts each first line once and keeps the file's spelling when
 * it differs from the line's. isDrawable maps any line to its name's first line before reading the
 * flag. fileNameOf prefers the store's spelling when a regular file of exactly that name exists.
 */
#include "scores/PictureCatalogue.h"

#include "scores/ScoreStore.h"

#include <sys/stat.h>

namespace quorvals {

void PictureCatalogue::addPicture(const ScoreStore& store, int first, std::string_view fileName) {
    const auto position = static_cast<std::size_t>(first);
    // Grown to the store's whole line count at once rather than to position + 1.
    if (FOnDisk.size() <= position)
        FOnDisk.resize(static_cast<std::size_t>(store.count()), false);
    // A second call for the same first line leaves the count unchanged.
    if (!FOnDisk[position]) {
        FOnDisk[position] = true;
        ++FDrawableCount;
    }
    if (store.nameAt(first) != fileName)
        FRespelled.emplace(first, std::string(fileName));
}

bool PictureCatalogue::isDrawable(const ScoreStore& store, int position) const {
    int first = position; // most lines are their name's first
    // Another line of the same name, ignoring case, shares its first line's flag; a nameless line
    // is never drawable.
    if (!store.isFirstOfItsName(position)) {
        const std::string_view name = store.nameAt(position);
        if (name.empty())
            return false;
        first = store.indexOf(name);
    }
    return first >= 0 && static_cast<std::size_t>(first) < FOnDisk.size() &&
           FOnDisk[static_cast<std::size_t>(first)];
}

std::string PictureCatalogue::fileNameOf(const ScoreStore& store, const Folder& folder,
                                         std::string_view name) const {
    const auto respelled = FRespelled.find(store.indexOf(name));
    if (respelled == FRespelled.end())
        return std::string(name);
    // The store may spell a picture otherwise than its file; the exact spelling wins if it exists.
    struct stat status {};
    std::string exact(name);
    if (::fstatat(folder.fd(), exact.c_str(), &status, 0) == 0 && S_ISREG(status.st_mode))
        return exact;
    return respelled->second;
}

} // namespace quorvals
