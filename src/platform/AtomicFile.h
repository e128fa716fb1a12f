#pragma once

#include "Folder.h"
#include "QuizError.h"
#include "SystemCalls.h"

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace quorvals {

// Replaces a file so that, whatever happens, it holds either its old content or the new one:
// the bytes go to a temporary file beside it, which is flushed to disk and renamed over it.
// A symbolic link is saved through: its target is replaced, in the target's own folder. The new
// file keeps the old one's permission bits (and owner, where the system allows), its access
// control list and its "user." extended attributes, never its set-user-ID, set-group-ID or sticky
// bits. A file with more than one hard link, or whose attributes cannot be copied, is rewritten
// in place, so that every name keeps reaching the new content.
//
// A file rewritten in place has its new content kept first in a journal beside it, flushed, so
// that a save cut short at any instant is finished from it by finishCutShortSave before the file
// is next read. An existing file that may not be written is never replaced. Where no temporary
// file may be made beside a file that may be written, the file is rewritten in place with no
// journal: whole, then cut to length and flushed, which a crash in the middle can tear.
//
// A new file (Kind::New) is made the same way, but only where no entry of its name exists: one
// that appears meanwhile keeps its content. It is not flushed on its own: who makes many new
// files flushes the file system once after the last.
//
// Any failure throws QuizError "Cannot create file "<path>". <reason>" and leaves the old file,
// but for one: once the new content is in place, a failure to flush it throws UnflushedError with
// the same message, and the file holds the new content.
class UnflushedError : public QuizError {
public:
    using QuizError::QuizError;
};

// A new file's bytes written where no name shows them yet, on any thread and ahead of the name it
// takes (AtomicFile::linkNew); closing it unlinked leaves nothing behind.
class UnnamedFile {
public:
    UnnamedFile() = default;
    // No file (and no error) where the file system has no unnamed files.
    static UnnamedFile write(const Folder& folder, std::string_view bytes,
                             const SystemCalls& calls);
    UnnamedFile(UnnamedFile&& other) noexcept
        : FFd(std::exchange(other.FFd, -1)), FError(other.FError) {}
    UnnamedFile& operator=(UnnamedFile&& other) noexcept {
        std::swap(FFd, other.FFd);
        std::swap(FError, other.FError);
        return *this;
    }
    ~UnnamedFile();

    int fd() const { return FFd; }
    int error() const { return FError; } // errno of the write that failed; 0 when none did
    int release() { return std::exchange(FFd, -1); }
    // The bytes written, read back from the file, which is open for reading too. False when
    // they cannot be read.
    bool readBack(std::string& bytes) const;

private:
    int FFd = -1;
    int FError = 0;
};

class AtomicFile {
public:
    enum class Kind { Replace, New };

    // The file of this name in an open folder.
    AtomicFile(const Folder& folder, std::string_view name, const SystemCalls& calls,
               Kind kind = Kind::Replace);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view bytes);
    void commit();

    // A new file of these bytes, as Kind::New makes it, in fewer steps where the system allows:
    // written unnamed, then linked in under its name, so no temporary ever has a name.
    static void writeNew(const Folder& folder, std::string_view name, std::string_view bytes,
                         const SystemCalls& calls);
    // Names a file written unnamed, as writeNew does; throws as writeNew does when its write
    // failed or the name is taken, and closes it once named. False where it has no file, or the
    // system cannot link one in: the named way is left to the caller, the file still open.
    static bool linkNew(const Folder& folder, std::string_view name, UnnamedFile& file);

    // The temporary files that saves of the named file left in the folder when they were cut
    // short: whether a folder entry is one, and its removal, best effort. Only while no other
    // process may be saving that file there.
    static bool isStaleTemporary(std::string_view entry, std::string_view name);
    // Whether a folder entry is a temporary of any file's save.
    static bool isTemporary(std::string_view entry);
    static void removeStaleTemporary(const Folder& folder, const std::string& entry);
    // Finishes a save in place that was cut short, from its journal, if one is there; to be
    // called before the file is read, while no other process may be saving it. Throws QuizError.
    static void finishCutShortSave(const Folder& folder, std::string_view name,
                                   const SystemCalls& calls);

private:
    struct Recovery {};
    AtomicFile(const Folder& folder, std::string_view name, const SystemCalls& calls,
               Recovery /*tag*/);
    void open();
    bool writeJournal();
    void rewriteInPlace();
    void removeJournal();
    void followLinks();
    void openInPlace();
    bool copyAttributes();
    void commitInPlace();
    [[noreturn]] void fail(int error);
    [[noreturn]] void failToFlush(int error);
    void discard();
    void flushBuffer();
    void writeAll(std::string_view pending);

    std::string FPath; // for messages
    Folder FFolder;    // where the file is replaced: a link's target's folder
    std::string FName;
    std::string FTemporaryName;
    const SystemCalls& FCalls;
    Kind FKind;
    std::string FBuffer;
    struct stat FOld {};
    bool FExists = false;
    bool FInPlace = false;
    int FFd = -1;
    bool FCommitted = false;
};

} // namespace quorvals
