/*
 * Reads the score file whole into a store and writes it back through an atomic replacement. load
 * opens it through the folder's descriptor and returns false for a missing file but throws
 * QuizError for any other failure. It then reads into a page buffer sized from fstat until end of
 * file, allowing for growth since then, and hands the text to the store. save streams the store's
 * lines into an AtomicFile and commits it.
 */
#include "scores/ScoreFile.h"

#include "AtomicFile.h"
#include "QuizError.h"
#include "scores/ScoreStore.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvals {

ScoreFile::ScoreFile(Folder folder, SystemCalls calls)
    : FFolder(std::move(folder)), FPath(FFolder.pathOf(kFileName)), FCalls(std::move(calls)) {}

bool ScoreFile::load(ScoreStore& store) const {
    auto fail = [this](int error) {
        const char* reason = error == 0 ? "Not a regular file" : std::strerror(error);
        throw QuizError("Cannot open file \"" + FPath + "\". " + reason);
    };
    // Non-blocking, so that a FIFO in its place cannot stall start-up.
    const int fd = ::openat(FFolder.fd(), kFileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // ENOENT means no file only when the folder itself opened; otherwise the folder's own open
    // error is reported.
    if (fd < 0 && FFolder.fd() >= 0 && errno == ENOENT)
        return false;
    if (fd < 0)
        fail(FFolder.fd() < 0 ? FFolder.openError() : errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // A directory reports EISDIR; any other non-regular file gets 0, which fail turns into
        // "Not a regular file".
        const int error = S_ISDIR(status.st_mode) ? EISDIR : 0;
        ::close(fd);
        fail(error);
    }
    // One byte over the size, so that reading to the end of a file that kept its size never
    // grows (and so copies) the buffer.
    const auto size = static_cast<std::size_t>(status.st_size);
    PageBuffer text = ScoreStore::bufferFor(size);
    text.resize(size + 1);
    std::size_t filled = 0;
    for (;;) {
        // Only a full buffer means growth: for a 100-byte file the buffer holds 101, so reads of
        // 100 then 0 end the loop without resizing.
        if (filled == text.size())
            text.resize(filled + std::size_t{64} * 1024); // the file has grown since fstat
        const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            fail(error);
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    text.resize(filled);
    store.loadText(std::move(text));
    return true;
}

void ScoreFile::save(const ScoreStore& store) const {
    AtomicFile file(FFolder, kFileName, FCalls);
    store.writeLines([&file](std::string_view bytes) { file.write(bytes); });
    file.commit();
}

bool ScoreFile::isStaleTemporary(std::string_view entry) {
    return AtomicFile::isStaleTemporary(entry, kFileName);
}

void ScoreFile::removeStaleTemporary(const std::string& entry) const {
    AtomicFile::removeStaleTemporary(FFolder, entry);
}

} // namespace quorvals
