#pragma once

#include "Folder.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvals {

class ScoreStore;

// Which store lines name a picture that can be shown: a regular file found in the folder at
// start-up, its name matched ignoring case. Lines of deleted pictures, folders and other entries
// stay in the store but are never asked.
class PictureCatalogue {
public:
    // Marks the store's first line with this file's name, at the given position, as a picture on
    // disk.
    void addPicture(const ScoreStore& store, int first, std::string_view fileName);

    bool isDrawable(const ScoreStore& store, int position) const;
    // How many pictures, distinct ignoring case, can be drawn.
    int drawableCount() const { return FDrawableCount; }
    // The file to open for a name drawn from the store: the name itself, or where no file is
    // spelled so, the folder's own spelling of it.
    std::string fileNameOf(const ScoreStore& store, const Folder& folder,
                           std::string_view name) const;

private:
    std::vector<bool> FOnDisk; // by the position of a name's first line in the store
    std::unordered_map<int, std::string> FRespelled; // a file spelled otherwise than its line
    int FDrawableCount = 0;
};

} // namespace quorvals
