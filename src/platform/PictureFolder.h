#pragma once

#include "Folder.h"

#include <functional>
#include <string>
#include <string_view>

namespace quorvals {

// Lists a folder's picture entries: every name ending in ".bmp" in any letter case, in the order
// the folder gives them. Case-insensitive matching stands in for a case-insensitive file system.
class PictureFolder {
public:
    struct Entry {
        std::string_view name;
        bool isRegularFile; // after following a symbolic link
    };

    // Entries that are not pictures go to `visitOther` where there is one, so that one listing
    // can serve start-up's other needs.
    static void list(const Folder& folder, const std::function<void(const Entry&)>& visit,
                     const std::function<void(std::string_view name)>& visitOther = {});
};

} // namespace quorvals
