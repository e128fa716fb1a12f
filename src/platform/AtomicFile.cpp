#include "AtomicFile.h"

#include "QuizError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <random>
#include <string>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorvals {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kMaxLinks = 40; // as the system follows in a path
// The most a list of attribute names, or one attribute's value, may take (XATTR_LIST_MAX and
// XATTR_SIZE_MAX).
constexpr std::size_t kMaxAttributeBytes = 64 * 1024;
// A temporary is ".<name>" + this mark + six letters or digits. The mark tells the quiz's own
// temporaries apart from those of other tools (".<name>.XXXXXX" is a common pattern).
constexpr std::string_view kTemporaryMark = ".quorvals-";
constexpr std::string_view kSuffixLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLength = 6;

std::string temporaryPrefix(std::string_view name) {
    // Within the longest name a folder takes, so that a file of the longest name can be made.
    constexpr std::size_t kMaxName = 255;
    name =
        name.substr(0, std::min(name.size(), kMaxName - 1 - kTemporaryMark.size() - kSuffixLength));
    std::string prefix;
    prefix.reserve(1 + name.size() + kTemporaryMark.size());
    return prefix.append(1, '.').append(name).append(kTemporaryMark);
}

std::string randomSuffix() {
    // Fresh from the system each time: a generator's state would repeat in every forked copy.
    unsigned char bytes[kSuffixLength] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        for (std::size_t i = 0; i < kSuffixLength; ++i)
            bytes[i] = static_cast<unsigned char>(std::random_device{}());
    std::string suffix(kSuffixLength, ' ');
    for (std::size_t i = 0; i < kSuffixLength; ++i)
        suffix[i] = kSuffixLetters[bytes[i] % kSuffixLetters.size()];
    return suffix;
}

// The journal of a save in place: the temporaries' prefix and a word no temporary ends in.
std::string journalName(std::string_view name) {
    return temporaryPrefix(name) + "journal";
}

bool isTemporaryName(std::string_view entry, std::string_view prefix) {
    if (entry.size() != prefix.size() + kSuffixLength || !entry.starts_with(prefix))
        return false;
    return entry.substr(prefix.size()).find_first_not_of(kSuffixLetters) == std::string_view::npos;
}

} // namespace

AtomicFile::AtomicFile(const Folder& folder, std::string_view name, const SystemCalls& calls,
                       Kind kind)
    : FPath(folder.pathOf(name)), FFolder(folder.duplicate()), FName(name), FCalls(calls),
      FKind(kind) {
    open();
}

void AtomicFile::open() {
    if (FFolder.fd() < 0)
        fail(FFolder.openError());
    if (FKind == Kind::New) {
        // Any entry takes the name, a dangling link too: nothing is ever written through one.
        if (::fstatat(FFolder.fd(), FName.c_str(), &FOld, AT_SYMLINK_NOFOLLOW) == 0)
            fail(EEXIST);
        if (errno != ENOENT)
            fail(errno);
    } else {
        followLinks();
    }
    if (FExists) {
        // Replacing a file is refused wherever writing it in place would be; a file with no
        // write permission at all is frozen even for a user the system lets write anything.
        if (::faccessat(FFolder.fd(), FName.c_str(), W_OK, AT_EACCESS) != 0)
            fail(errno);
        if ((FOld.st_mode & 0222) == 0)
            fail(EACCES);
        // A new file would leave the file's other names holding the old content.
        if (S_ISREG(FOld.st_mode) && FOld.st_nlink > 1) {
            openInPlace();
            return;
        }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        FTemporaryName = temporaryPrefix(FName) + randomSuffix();
        // A new file gets the usual mode less the umask; a replacement gets the old mode below.
        FFd = ::openat(FFolder.fd(), FTemporaryName.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FExists ? 0600 : 0666);
        if (FFd >= 0 || errno != EEXIST)
            break;
    }
    if (FFd < 0) {
        const int error = errno;
        FTemporaryName.clear();
        if ((error == EACCES || error == EPERM) && FExists && S_ISREG(FOld.st_mode) &&
            FKind == Kind::Replace) {
            openInPlace();
            return;
        }
        fail(error);
    }
    if (FExists) {
        if (FOld.st_uid != ::geteuid() || FOld.st_gid != ::getegid())
            (void)!::fchown(FFd, FOld.st_uid, FOld.st_gid); // only where the system allows
        // A file system that keeps no modes (FAT through FUSE, say) is no reason to lose a save.
        if (FCalls.fchmod(FFd, FOld.st_mode & 0777) != 0 && errno != ENOSYS &&
            errno != EOPNOTSUPP && errno != EPERM)
            fail(errno);
        if (!copyAttributes()) {
            // Better the old file rewritten than a new one that others may read or not as before.
            discard();
            openInPlace();
            return;
        }
    }
    FBuffer.reserve(kBufferSize);
}

void AtomicFile::followLinks() {
    for (int links = 0;; ++links) {
        if (::fstatat(FFolder.fd(), FName.c_str(), &FOld, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                fail(errno);
            FExists = false; // missing, or a dangling link whose target is to be created
            return;
        }
        if (!S_ISLNK(FOld.st_mode)) {
            FExists = true;
            return;
        }
        if (links == kMaxLinks)
            fail(ELOOP);
        std::string target(static_cast<std::size_t>(FOld.st_size) + 1, '\0');
        for (;;) {
            const ssize_t got =
                ::readlinkat(FFolder.fd(), FName.c_str(), target.data(), target.size());
            if (got < 0)
                fail(errno);
            if (static_cast<std::size_t>(got) < target.size()) {
                target.resize(static_cast<std::size_t>(got));
                break;
            }
            target.resize(target.size() * 2); // the link grew since fstatat
        }
        const std::size_t slash = target.rfind('/');
        if (slash != std::string::npos) {
            Folder next = FFolder.folderAt(slash == 0 ? "/" : target.substr(0, slash));
            if (next.fd() < 0)
                fail(next.openError());
            FFolder = std::move(next);
            target.erase(0, slash + 1);
        }
        if (target.empty() || target == "." || target == "..")
            fail(EISDIR);
        FName = std::move(target);
    }
}

bool AtomicFile::copyAttributes() {
    // The old file by a path through the folder's descriptor: it stays the file of that folder.
    const std::string old = "/proc/self/fd/" + std::to_string(FFolder.fd()) + "/" + FName;
    std::vector<char> names(kMaxAttributeBytes), value(kMaxAttributeBytes);
    const ssize_t listed = ::llistxattr(old.c_str(), names.data(), names.size());
    if (listed < 0)
        return errno == ENOTSUP || errno == ENODATA;
    for (std::size_t at = 0; at < static_cast<std::size_t>(listed);) {
        const std::string_view name(names.data() + at);
        at += name.size() + 1;
        // The access control list and the user's own attributes; the system's are its own.
        if (!name.starts_with("user.") && name != "system.posix_acl_access")
            continue;
        const std::string key(name);
        const ssize_t size = ::lgetxattr(old.c_str(), key.c_str(), value.data(), value.size());
        if (size < 0 ||
            ::fsetxattr(FFd, key.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0)
            return false;
    }
    return true;
}

void AtomicFile::openInPlace() {
    FFd = ::openat(FFolder.fd(), FName.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (FFd < 0)
        fail(errno);
    FInPlace = true;
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::discard() {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    if (!FCommitted && !FTemporaryName.empty())
        ::unlinkat(FFolder.fd(), FTemporaryName.c_str(), 0);
    FTemporaryName.clear();
}

void AtomicFile::fail(int error) {
    // Cleans up here too: a failure in the constructor never reaches the destructor.
    discard();
    throw QuizError("Cannot create file \"" + FPath + "\". " + std::strerror(error), error);
}

void AtomicFile::failToFlush(int error) {
    discard();
    throw UnflushedError("Cannot create file \"" + FPath + "\". " + std::strerror(error));
}

void AtomicFile::write(std::string_view bytes) {
    if (FInPlace) {
        // In place, nothing is written until the whole content is known and has room.
        FBuffer.append(bytes);
        return;
    }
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
        if (written == 0)
            fail(ENOSPC);
        pending.remove_prefix(static_cast<std::size_t>(written));
    }
}

void AtomicFile::commit() {
    if (FInPlace) {
        commitInPlace();
        return;
    }
    flushBuffer();
    if (FKind == Kind::Replace && FCalls.fsync(FFd) != 0)
        fail(errno);
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0)
        fail(errno);
    const auto& rename = FKind == Kind::New ? FCalls.renameNoReplace : FCalls.rename;
    if (rename(FFolder.fd(), FTemporaryName.c_str(), FFolder.fd(), FName.c_str()) != 0)
        fail(errno);
    FCommitted = true;
    if (FKind == Kind::New)
        return;
    // The rename is durable only once the folder's entry is on disk too.
    if (FCalls.fsync(FFolder.fd()) != 0)
        failToFlush(errno);
}

void AtomicFile::commitInPlace() {
    const bool journal = writeJournal();
    rewriteInPlace();
    if (journal)
        removeJournal();
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0)
        failToFlush(errno);
}

// The new content in full beside the file, flushed and named before the file is touched: a
// save cut short from here on is finished from it. False where no file may be made there.
bool AtomicFile::writeJournal() {
    const int target = FFd;
    FFd = -1;
    for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
        FTemporaryName = temporaryPrefix(FName) + randomSuffix();
        FFd = ::openat(FFolder.fd(), FTemporaryName.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (FFd < 0 && errno != EEXIST)
            break;
    }
    if (FFd < 0) {
        const int error = errno;
        FTemporaryName.clear();
        FFd = target;
        if (error == EACCES || error == EPERM || error == EROFS)
            return false;
        fail(error);
    }
    const auto failWith = [&](int error) {
        ::close(target);
        fail(error);
    };
    const std::string journal = journalName(FName);
    std::size_t written = 0;
    while (written < FBuffer.size()) {
        const ssize_t got = FCalls.write(FFd, FBuffer.data() + written, FBuffer.size() - written);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            failWith(got < 0 ? errno : ENOSPC);
        written += static_cast<std::size_t>(got);
    }
    if (FCalls.fsync(FFd) != 0 || ::close(std::exchange(FFd, -1)) != 0)
        failWith(errno);
    if (FCalls.rename(FFolder.fd(), FTemporaryName.c_str(), FFolder.fd(), journal.c_str()) != 0)
        failWith(errno);
    FTemporaryName.clear();
    if (FCalls.fsync(FFolder.fd()) != 0) {
        const int error = errno;
        ::unlinkat(FFolder.fd(), journal.c_str(), 0);
        failWith(error);
    }
    FFd = target;
    return true;
}

void AtomicFile::rewriteInPlace() {
    const auto size = static_cast<off_t>(FBuffer.size());
    // Claims the room first, so that a full disk stops the save before the old bytes are touched.
    if (::fallocate(FFd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && (errno == ENOSPC || errno == EDQUOT))
        fail(errno);
    if (::lseek(FFd, 0, SEEK_SET) != 0)
        fail(errno);
    writeAll(FBuffer);
    if (::ftruncate(FFd, size) != 0)
        fail(errno);
    // Whoever reads the file now reads the new content.
    FCommitted = true;
    if (FCalls.fsync(FFd) != 0)
        failToFlush(errno);
}

void AtomicFile::removeJournal() {
    // Once the file is flushed the journal is spent; one left by a lost removal rewrites the
    // same content.
    ::unlinkat(FFolder.fd(), journalName(FName).c_str(), 0);
}

AtomicFile::AtomicFile(const Folder& folder, std::string_view name, const SystemCalls& calls,
                       Recovery /*tag*/)
    : FPath(folder.pathOf(name)), FFolder(folder.duplicate()), FName(name), FCalls(calls),
      FKind(Kind::Replace) {
    if (FFolder.fd() < 0)
        return;
    followLinks();
}

void AtomicFile::finishCutShortSave(const Folder& folder, std::string_view name,
                                    const SystemCalls& calls) {
    AtomicFile file(folder, name, calls, Recovery{});
    if (file.FFolder.fd() < 0)
        return;
    const std::string journal = journalName(file.FName);
    const int fd = ::openat(file.FFolder.fd(), journal.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !file.FExists ||
        !S_ISREG(file.FOld.st_mode)) {
        ::close(fd);
        // No file to finish (it was removed since), or no journal of this quiz's.
        if (S_ISREG(status.st_mode))
            file.removeJournal();
        return;
    }
    file.FBuffer.resize(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    while (filled < file.FBuffer.size()) {
        const ssize_t got = ::read(fd, file.FBuffer.data() + filled, file.FBuffer.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            const int error = got < 0 ? errno : EIO;
            ::close(fd);
            file.fail(error);
        }
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    file.openInPlace();
    file.rewriteInPlace();
    file.removeJournal();
}

bool AtomicFile::isStaleTemporary(std::string_view entry, std::string_view name) {
    return isTemporaryName(entry, temporaryPrefix(name));
}

bool AtomicFile::isTemporary(std::string_view entry) {
    const std::size_t mark = entry.rfind(kTemporaryMark);
    return entry.starts_with('.') && mark != std::string_view::npos && mark > 1 &&
           isTemporaryName(entry, entry.substr(0, mark + kTemporaryMark.size()));
}

void AtomicFile::removeStaleTemporary(const Folder& folder, const std::string& entry) {
    struct stat status {};
    // Best effort: a temporary that cannot go costs room, never scores.
    if (::fstatat(folder.fd(), entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode))
        ::unlinkat(folder.fd(), entry.c_str(), 0);
}

namespace {

// This process's folder of descriptors, opened once: naming a file by the whole path
// /proc/self/fd/N walked /proc again for every link. -2 until opened; a child after fork,
// whose descriptors are its own, opens its own.
std::atomic<int> gDescriptorFolder{-2};

int descriptorFolder() {
    if (const int folder = gDescriptorFolder.load(std::memory_order_acquire); folder != -2)
        return folder;
    static const bool forgottenInChildren = [] {
        return ::pthread_atfork(nullptr, nullptr, [] { gDescriptorFolder.store(-2); }) == 0;
    }();
    if (!forgottenInChildren)
        return -1;
    const int opened = ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    int expected = -2;
    if (gDescriptorFolder.compare_exchange_strong(expected, opened, std::memory_order_acq_rel))
        return opened;
    if (opened >= 0)
        ::close(opened); // another thread opened it first
    return expected;
}

[[noreturn]] void failToCreate(const Folder& folder, std::string_view name, int error) {
    throw QuizError("Cannot create file \"" + folder.pathOf(name) + "\". " + std::strerror(error),
                    error);
}

} // namespace

UnnamedFile UnnamedFile::write(const Folder& folder, std::string_view bytes,
                               const SystemCalls& calls) {
    UnnamedFile file;
    // File systems without unnamed files (FAT, some FUSE and network ones) take the named way.
    file.FFd =
        folder.fd() < 0 ? -1 : ::openat(folder.fd(), ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0666);
    for (std::string_view pending = bytes; file.FFd >= 0 && !pending.empty();) {
        const ssize_t written = calls.write(file.FFd, pending.data(), pending.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            file.FError = written < 0 ? errno : ENOSPC;
            break;
        }
        pending.remove_prefix(static_cast<std::size_t>(written));
    }
    return file;
}

bool UnnamedFile::readBack(std::string& bytes) const {
    struct stat status {};
    if (FFd < 0 || FError != 0 || ::fstat(FFd, &status) != 0)
        return false;
    bytes.resize(std::size_t(status.st_size));
    for (std::size_t filled = 0; filled < bytes.size();) {
        const ssize_t got =
            ::pread(FFd, bytes.data() + filled, bytes.size() - filled, off_t(filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        filled += std::size_t(got);
    }
    return true;
}

UnnamedFile::~UnnamedFile() {
    if (FFd >= 0)
        ::close(FFd);
}

bool AtomicFile::linkNew(const Folder& folder, std::string_view name, UnnamedFile& file) {
    if (file.error() != 0)
        failToCreate(folder, name, file.error());
    if (file.fd() < 0)
        return false;
    // Linking never replaces: any entry of the name, a dangling link too, refuses it.
    const std::string named(name);
    const int descriptors = descriptorFolder();
    const std::string self =
        (descriptors >= 0 ? std::string() : "/proc/self/fd/") + std::to_string(file.fd());
    const int linked = ::linkat(descriptors >= 0 ? descriptors : AT_FDCWD, self.c_str(),
                                folder.fd(), named.c_str(), AT_SYMLINK_FOLLOW);
    if (linked == 0) {
        if (::close(file.release()) != 0)
            failToCreate(folder, name, errno);
        return true;
    }
    const int error = errno;
    if (error == EEXIST || error == ENOSPC || error == EDQUOT)
        failToCreate(folder, name, error);
    // No /proc, or links refused: the named way says what is wrong, if anything is.
    return false;
}

void AtomicFile::writeNew(const Folder& folder, std::string_view name, std::string_view bytes,
                          const SystemCalls& calls) {
    UnnamedFile unnamed = UnnamedFile::write(folder, bytes, calls);
    if (linkNew(folder, name, unnamed))
        return;
    AtomicFile file(folder, name, calls, Kind::New);
    file.write(bytes);
    file.commit();
}

} // namespace quorvals
