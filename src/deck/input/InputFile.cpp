#include "input/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvals {

std::unique_ptr<QFile> openInput(const std::string& path) {
    auto file = std::make_unique<QFile>();
    if (path == "-") {
        if (!file->open(stdin, QIODevice::ReadOnly))
            throw std::runtime_error("Cannot open standard input. " +
                                     file->errorString().toStdString());
        return file;
    }
    // Non-blocking, so that opening a FIFO returns at once and is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw std::runtime_error("Cannot open file \"" + path + "\". " + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw std::runtime_error("\"" + path + "\" is not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw std::runtime_error("Cannot open file \"" + path + "\". " +
                                 file->errorString().toStdString());
    }
    return file;
}

QByteArray readInput(const std::string& path, qint64 limit) {
    const std::unique_ptr<QFile> file = openInput(path);
    const auto tooLarge = [&] {
        return std::runtime_error((path == "-" ? std::string("standard input") : path) +
                                  " is larger than " + std::to_string(limit >> 20) +
                                  " MiB, the most a list may be");
    };
    // A file's size is known: one too large is refused unread, and one within the limit is read
    // into a buffer of its size rather than one that doubles past it.
    QByteArray bytes;
    if (path != "-") {
        if (file->size() > limit)
            throw tooLarge();
        bytes.reserve(qsizetype(file->size()) + 1);
    }
    // Read to one past the limit: standard input has no size to look at first, and a file may
    // grow while it is read.
    while (bytes.size() <= limit) {
        const QByteArray piece = file->read(std::min<qint64>(limit + 1 - bytes.size(), 1 << 20));
        if (piece.isEmpty() && !file->waitForReadyRead(-1) && file->atEnd())
            break;
        bytes += piece;
        if (piece.isEmpty() && file->atEnd())
            break;
    }
    if (bytes.size() > limit)
        throw tooLarge();
    return bytes;
}

std::string placeName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

} // namespace quorvals
