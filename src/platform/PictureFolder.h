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

    // An entry of any other name. Whether it is a regular file costs a look-up of the file where
    // the listing does not tell, so it is asked only of the entries that matter.
    class OtherEntry {
    public:
        OtherEntry(std::string_view name, int folderFd, unsigned char type)
            : name(name), FFolderFd(folderFd), FType(type) {}
        bool isRegularFile() const; // after following a symbolic link
        std::string_view name;

    private:
        int FFolderFd;
        unsigned char FType;
    };

    // Entries that are not pictures go to `visitOther` where there is one, so that one listing
    // can serve start-up's other needs.
    static void list(const Folder& folder, const std::function<void(const Entry&)>& visit,
                     const std::function<void(const OtherEntry&)>& visitOther = {});
};

} // namespace quorvals
