/*
 * Lists a folder through readdir on a private descriptor reopened from the folder. Names ending in
 * .bmp in any case go to one callback and, when a second callback is given, every other name goes
 * to it. The regular-file check trusts the listing's entry type when that type settles it, and
 * falls back to fstatat, which follows links, for links and unknown types.
 */
#include "PictureFolder.h"

#include "QuizError.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace quorvals {
namespace {

bool hasPictureEnding(std::string_view name) {
    if (name.size() < 4)
        return false;
    const std::string_view ending = name.substr(name.size() - 4);
    // ORing with 0x20 lower-cases ASCII capitals, so "PIC.BMP" and "pic.Bmp" both match.
    return ending[0] == '.' && (ending[1] | 0x20) == 'b' && (ending[2] | 0x20) == 'm' &&
           (ending[3] | 0x20) == 'p';
}

bool isRegular(int folder, const char* name, unsigned char type) {
    if (type == DT_REG)
        return true;
    if (type != DT_LNK && type != DT_UNKNOWN)
        return false;
    struct stat status {};
    return ::fstatat(folder, name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

} // namespace

bool PictureFolder::OtherEntry::isRegularFile() const {
    // The listing's names end in a NUL.
    return isRegular(FFolderFd, name.data(), FType);
}

void PictureFolder::list(const Folder& folder, const std::function<void(const Entry&)>& visit,
                         const std::function<void(const OtherEntry&)>& visitOther) {
    const auto fail = [&folder](int error) {
        throw QuizError("Cannot open folder \"" + folder.path() + "\". " + std::strerror(error));
    };
    if (folder.fd() < 0)
        fail(folder.openError());
    // A descriptor of its own, which the listing closes.
    const int own = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // When fdopendir succeeds, the DIR owns `own`, and closedir closes it.
    std::unique_ptr<DIR, int (*)(DIR*)> directory(own < 0 ? nullptr : ::fdopendir(own), ::closedir);
    if (!directory) {
        const int error = errno;
        // `own` still needs closing here only when fdopendir failed.
        if (own >= 0)
            ::close(own);
        fail(error);
    }
    const int fd = ::dirfd(directory.get());
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        if (hasPictureEnding(name))
            visit({name, isRegular(fd, entry->d_name, entry->d_type)});
        else if (visitOther)
            visitOther(OtherEntry(name, fd, entry->d_type));
    }
}

} // namespace quorvals
