/*
 * Builds a replacement file beside the target. The constructor creates a hidden temporary and
 * gives it the old file's permission bits. write buffers in 64 KiB blocks. commit flushes, syncs,
 * closes and renames the temporary over the target, then syncs the directory. Every failure passes
 * through fail, which closes the descriptor and removes the temporary before throwing; the
 * destructor does the same unless commit renamed it.
 */
#include "platform/AtomicFile.h"

#include "QuizError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvals {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "d/a.txt" gives "d", "/a.txt" gives "/", and a bare name gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t modeForNewFile() {
    // The umask can only be read by setting it, so it is put back at once; a mask of 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

AtomicFile::AtomicFile(std::string path, const SystemCalls& calls)
    : FPath(std::move(path)), FCalls(calls) {
    const std::string directory = directoryOf(FPath);
    // Without a slash, npos + 1 wraps to 0, so the base is the whole path.
    const std::string base = FPath.substr(FPath.rfind('/') + 1);
    FTemporaryPath = directory + "/." + base + ".XXXXXX";
    // mkostemp replaces the trailing XXXXXX in place, which is why the string's own buffer is
    // passed.
    FFd = ::mkostemp(FTemporaryPath.data(), O_CLOEXEC);
    if (FFd < 0) {
        // Cleared so that discard does not unlink a name that was never created.
        FTemporaryPath.clear();
        fail(errno);
    }
    struct stat old {};
    const mode_t mode = ::stat(FPath.c_str(), &old) == 0 ? (old.st_mode & 07777) : modeForNewFile();
    if (::fchmod(FFd, mode) != 0)
        fail(errno);
    FBuffer.reserve(kBufferSize);
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::discard() {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    if (!FCommitted && !FTemporaryPath.empty())
        ::unlink(FTemporaryPath.c_str());
    FTemporaryPath.clear();
}

void AtomicFile::fail(int error) {
    // Cleans up here too: a failure in the constructor never reaches the destructor.
    discard();
    throw QuizError("Cannot create file \"" + FPath + "\". " + std::strerror(error));
}

void AtomicFile::write(std::string_view bytes) {
    // A chunk of a buffer's size or more skips the copy, but what is buffered goes out first to
    // keep the bytes in order.
    if (bytes.size() >= kBufferSize) {
        flushBuffer();
        writeAll(bytes);
        return;
    }
    while (!bytes.empty()) {
        const std::size_t room = kBufferSize - FBuffer.size();
        FBuffer.append(bytes.substr(0, room));
        bytes.remove_prefix(std::min(room, bytes.size()));
        if (FBuffer.size() == kBufferSize)
            flushBuffer();
    }
}

void AtomicFile::flushBuffer() {
    writeAll(FBuffer);
    FBuffer.clear();
}

void AtomicFile::writeAll(std::string_view pending) {
    while (!pending.empty()) {
        const ssize_t written = FCalls.write(FFd, pending.data(), pending.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            fail(errno);
        // A write of zero bytes would otherwise loop forever, so it is reported as no space left.
        if (written == 0)
            fail(ENOSPC);
        pending.remove_prefix(static_cast<std::size_t>(written));
    }
}

void AtomicFile::commit() {
    flushBuffer();
    if (FCalls.fsync(FFd) != 0)
        fail(errno);
    const int fd = FFd;
    // Cleared before close, so that a failing close is not followed by a second close in discard.
    FFd = -1;
    if (::close(fd) != 0)
        fail(errno);
    if (FCalls.rename(FTemporaryPath.c_str(), FPath.c_str()) != 0)
        fail(errno);
    // Set before the directory sync: the temporary name has gone, so a later failure must not
    // unlink it.
    FCommitted = true;
    // The rename is durable only once the folder's entry is on disk too.
    const int directory = ::open(directoryOf(FPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        fail(errno);
    const int synced = FCalls.fsync(directory);
    // errno is saved before close can overwrite it.
    const int error = errno;
    ::close(directory);
    if (synced != 0)
        fail(error);
}

} // namespace quorvals
