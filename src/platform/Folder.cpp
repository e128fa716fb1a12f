/*
 * Wraps a folder descriptor opened with O_DIRECTORY and O_CLOEXEC, and keeps the errno of a failed
 * open along with the path that names the folder. A failed folder passes its error on: duplicate
 * and folderAt on it make no system call and return folders with the same error. A move leaves the
 * source at -1, so only one object closes a given descriptor.
 */
#include "Folder.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorvals {

bool isFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}
namespace {

int openFolder(const char* path) {
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

Folder::Folder(int fd, int openError, std::string path)
    : FFd(fd), FOpenError(openError), FPath(std::move(path)) {}

Folder::Folder(const std::string& path) : FFd(openFolder(path.c_str())), FPath(path) {
    if (FFd < 0)
        FOpenError = errno;
}

Folder Folder::current() {
    const int fd = openFolder(".");
    // errno is read here because the getcwd call that follows could overwrite it.
    const int error = fd < 0 ? errno : 0;
    char path[PATH_MAX];
    // If getcwd fails, "." still names the folder in messages.
    return Folder(fd, error, ::getcwd(path, sizeof path) ? std::string(path) : std::string("."));
}

Folder::~Folder() {
    if (FFd >= 0)
        ::close(FFd);
}

Folder::Folder(Folder&& other) noexcept
    : FFd(std::exchange(other.FFd, -1)), FOpenError(other.FOpenError),
      FPath(std::move(other.FPath)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (FFd >= 0)
            ::close(FFd);
        FFd = std::exchange(other.FFd, -1);
        FOpenError = other.FOpenError;
        FPath = std::move(other.FPath);
    }
    return *this;
}

Folder Folder::duplicate() const {
    if (FFd < 0)
        return Folder(-1, FOpenError, FPath);
    const int fd = ::fcntl(FFd, F_DUPFD_CLOEXEC, 0);
    return Folder(fd, fd < 0 ? errno : 0, FPath);
}

Folder Folder::folderAt(const std::string& path) const {
    // Only the shown path joins a relative path to this folder's path; openat below takes the path
    // as given, relative to FFd.
    const std::string shown = !path.empty() && path.front() == '/' ? path : pathOf(path);
    if (FFd < 0)
        return Folder(-1, FOpenError, shown);
    const int fd = ::openat(FFd, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return Folder(fd, fd < 0 ? errno : 0, shown);
}

std::string Folder::pathOf(std::string_view name) const {
    std::string path = FPath;
    // The separator is added only where one is missing, so the root "/" joined with "a" gives
    // "/a", not "//a".
    if (path.empty() || path.back() != '/')
        path += '/';
    return path.append(name);
}

} // namespace quorvals
