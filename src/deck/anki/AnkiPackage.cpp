#include "AnkiPackage.h"

#include "BoundedZip.h"
#include "ProtoWire.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

namespace quorvals {
namespace {

constexpr std::size_t kChunk = std::size_t(1) << 17;
const char* const kCollections[] = {"collection.anki21b", "collection.anki21", "collection.anki2"};

bool startsZstd(std::string_view bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "\x28\xB5\x2F\xFD", 4) == 0;
}

// Zstandard, streamed: the output is bounded as it comes, whatever a frame claims.
class ZstdStream {
public:
    ZstdStream() : FContext(ZSTD_createDCtx()) {
        if (!FContext)
            throw std::bad_alloc();
    }
    ~ZstdStream() { ZSTD_freeDCtx(FContext); }
    ZstdStream(const ZstdStream&) = delete;
    ZstdStream& operator=(const ZstdStream&) = delete;

    // Feeds compressed bytes; out receives what they decompress to. False when they are not
    // Zstandard.
    bool feed(std::string_view in, const std::function<void(std::string_view)>& out) {
        ZSTD_inBuffer input{in.data(), in.size(), 0};
        // A full buffer may leave more inside the decoder, which comes out without more input.
        bool full = false;
        while (input.pos < input.size || full) {
            ZSTD_outBuffer output{FBuffer, sizeof FBuffer, 0};
            FLast = ZSTD_decompressStream(FContext, &output, &input);
            if (ZSTD_isError(FLast))
                return false;
            out(std::string_view(FBuffer, output.pos));
            full = output.pos == sizeof FBuffer;
        }
        return true;
    }
    bool complete() const { return FLast == 0; }

private:
    ZSTD_DCtx* FContext;
    std::size_t FLast = 1;
    char FBuffer[kChunk];
};

// A private temporary file without a name, so that no way the run ends can leave it: made
// unnamed where the file system can, or unlinked the moment it is made. It is read again
// through the descriptor's own path. $TMPDIR is taken where it is a folder, /tmp otherwise.
class TemporaryFile {
public:
    TemporaryFile() {
        std::string tried;
        int error = 0;
        const QByteArray fromEnvironment = qgetenv("TMPDIR");
        for (const std::string& folder : {fromEnvironment.toStdString(), std::string("/tmp")}) {
            if (folder.empty() || FFd >= 0)
                continue;
            FFd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (FFd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
                std::string pattern = folder + "/quorvals-anki-XXXXXX";
                FFd = ::mkostemp(pattern.data(), O_CLOEXEC);
                if (FFd >= 0)
                    ::unlink(pattern.c_str());
            }
            if (FFd < 0) {
                error = errno;
                tried += (tried.empty() ? "" : ", nor in ") + folder;
            }
        }
        if (FFd < 0)
            throw AnkiError("cannot make a temporary copy of the collection in " + tried + ": " +
                            std::strerror(error) + " (TMPDIR names the folder for it)");
        FPath = "/proc/self/fd/" + std::to_string(FFd);
    }
    ~TemporaryFile() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(FFd, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw AnkiError(std::string("cannot make a temporary copy of the collection: ") +
                                std::strerror(written < 0 ? errno : ENOSPC));
            bytes.remove_prefix(std::size_t(written));
        }
    }
    int fd() const { return FFd; }
    const std::string& path() const { return FPath; }

private:
    int FFd = -1;
    std::string FPath;
};

} // namespace

namespace {

QByteArray decompressWhole(const QByteArray& compressed, std::uint64_t limit,
                           const std::string& what) {
    ZstdStream stream;
    QByteArray bytes;
    const bool ok = stream.feed(std::string_view(compressed.constData(), compressed.size()),
                                [&](std::string_view part) {
                                    if (std::uint64_t(bytes.size()) + part.size() > limit)
                                        refuseZipBomb(what, limit);
                                    bytes.append(part.data(), qsizetype(part.size()));
                                });
    if (!ok || !stream.complete())
        throw AnkiError(what + " is damaged (not whole Zstandard data)");
    return bytes;
}

} // namespace

AnkiPackage::AnkiPackage(const std::string& path, AnkiLimits limits) : FLimits(limits) {
    try {
        openPackage(path);
    } catch (const ZipError& error) {
        throw AnkiError(error.notZip() ? std::string("not a zip archive, as an Anki package is")
                                       : std::string(error.what()));
    }
}

void AnkiPackage::openPackage(const std::string& path) {
    // Non-blocking, so that a FIFO cannot hold the run.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw AnkiError(std::string("cannot open it: ") + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw AnkiError("not a file");
    }
    FZip = std::make_unique<BoundedZip>(BoundedZip::fromDescriptor(fd, FLimits.entries));

    // What the entries say they expand to, before any is read; reading holds them to it.
    std::uint64_t total = 0;
    std::optional<std::uint64_t> collection;
    for (const char* name : kCollections) {
        collection = FZip->locate(name);
        if (collection) {
            FForm = QLatin1String(name);
            break;
        }
    }
    for (std::uint64_t i = 0; i < FZip->entries(); ++i) {
        const std::uint64_t size = FZip->declaredSize(i);
        // Older forms beside the newest are never read; they count only towards the whole.
        const bool unread = i != collection && FZip->nameOf(i).rfind("collection.anki", 0) == 0;
        const std::uint64_t limit = i == collection ? FLimits.database : FLimits.mediaFile;
        if (!unread && size > limit)
            refuseZipBomb("the entry \"" + FZip->nameOf(i) + "\"", limit);
        total += size;
        if (total > FLimits.total)
            refuseZipBomb("the package", FLimits.total);
    }
    if (!collection)
        throw AnkiError("no collection in it (collection.anki21b, collection.anki21 or "
                        "collection.anki2), so not an Anki package");

    // SQLite opens a copy of its own, never the package's bytes in place.
    {
        TemporaryFile copy;
        const std::string what = "the collection \"" + FForm.toStdString() + "\"";
        if (FForm.endsWith(QLatin1String("b"))) {
            ZstdStream stream;
            std::uint64_t written = 0;
            bool ok = true;
            FZip->read(*collection, FLimits.database, [&](std::string_view part) {
                ok = ok && stream.feed(part, [&](std::string_view out) {
                    written += out.size();
                    if (written > FLimits.database)
                        refuseZipBomb(what, FLimits.database);
                    copy.write(out);
                });
            });
            if (!ok || !stream.complete())
                throw AnkiError(what + " is damaged (not whole Zstandard data)");
        } else {
            FZip->read(*collection, FLimits.database,
                       [&](std::string_view part) { copy.write(part); });
        }
        // A database left in write-ahead mode would want files beside it; the copy reads alone.
        unsigned char modes[2] = {};
        if (::pread(copy.fd(), modes, 2, 18) == 2 && modes[0] == 2 && modes[1] == 2) {
            const unsigned char legacy[2] = {1, 1};
            if (::pwrite(copy.fd(), legacy, 2, 18) != 2)
                throw AnkiError("cannot make a temporary copy of the collection");
        }
        FCollection = std::make_unique<AnkiCollection>(copy.path());
    }
    readMediaMap();
}

AnkiPackage::~AnkiPackage() = default;

// The older forms map the entries "0", "1"... to names in JSON; the newest one in a
// Zstandard-compressed MediaEntries message. Of it only these fields are read:
//   1 entries (repeated MediaEntry), each:
//     1 name: the name the notes use;
//     2 size: what the entry decompresses to, which bounds reading it;
//     255 legacy_zip_filename: the entry's number when it is not its place in the list.
// Its sha1 (3) is left: the zip's own checksum already covers the bytes.
void AnkiPackage::readMediaMap() {
    const std::optional<std::uint64_t> index = FZip->locate("media");
    if (!index)
        return;
    // The map names each of at most `entries` files once: a map larger than that could need is
    // refused while it streams in, before it takes the memory of a media file.
    constexpr std::uint64_t kMapBytesAnEntry = 256;
    const std::uint64_t mapLimit = std::min(FLimits.mediaFile, FLimits.entries * kMapBytesAnEntry);
    const QByteArray raw = FZip->readWhole(*index, mapLimit);
    const auto locate = [&](const QString& name) { return FZip->locate(name.toStdString()); };
    if (startsZstd(std::string_view(raw.constData(), raw.size()))) {
        FCompressedMedia = true;
        const QByteArray message = decompressWhole(raw, mapLimit, "the media map");
        ProtoReader entries(std::string_view(message.constData(), message.size()));
        std::uint64_t position = 0;
        std::uint64_t total = 0;
        for (ProtoReader::Field field; entries.next(field);) {
            if (field.number != 1)
                continue;
            if (field.wireType != 2)
                throw AnkiError("the media map does not parse (an entry is not a message)");
            QString name;
            MediaEntry entry;
            std::uint64_t number = position++;
            ProtoReader reader(field.bytes);
            for (ProtoReader::Field inner; reader.next(inner);) {
                if (inner.number == 1 && inner.wireType == 2)
                    name = QString::fromUtf8(inner.bytes.data(), qsizetype(inner.bytes.size()));
                else if (inner.number == 2 && inner.wireType == 0)
                    entry.size = inner.value;
                else if (inner.number == 255 && inner.wireType == 0)
                    number = inner.value;
            }
            if (reader.failed())
                throw AnkiError("the media map does not parse (a damaged entry)");
            if (entry.size > FLimits.mediaFile)
                refuseZipBomb("the media file \"" + name.toStdString() + "\"", FLimits.mediaFile);
            total += entry.size;
            if (total > FLimits.total)
                refuseZipBomb("the package's media", FLimits.total);
            const std::optional<std::uint64_t> found = locate(QString::number(number));
            if (found && !name.isEmpty()) {
                entry.index = *found;
                FMedia.emplace(name, entry);
            }
        }
        if (entries.failed())
            throw AnkiError("the media map does not parse (not a protocol buffer message)");
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(raw, &error);
    if (!document.isObject())
        throw AnkiError("the media map does not parse (" +
                        (error.error == QJsonParseError::NoError
                             ? std::string("not a JSON object")
                             : error.errorString().toStdString()) +
                        ")");
    const QJsonObject map = document.object();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const std::optional<std::uint64_t> found = locate(it.key());
        if (found && it.value().isString())
            FMedia.emplace(it.value().toString(), MediaEntry{*found, 0});
    }
}

QByteArray AnkiPackage::media(const QString& name) const {
    const auto found = FMedia.find(name);
    if (found == FMedia.end())
        throw AnkiError("the image \"" + name.toStdString() + "\" is not in the package");
    const std::string what = "the media file \"" + name.toStdString() + "\"";
    try {
        QByteArray bytes = FZip->readWhole(found->second.index, FLimits.mediaFile);
        if (FCompressedMedia && startsZstd(std::string_view(bytes.constData(), bytes.size()))) {
            const std::uint64_t size = found->second.size;
            bytes = decompressWhole(bytes, FLimits.mediaFile, what);
            if (size && std::uint64_t(bytes.size()) != size)
                throw AnkiError(what + " is damaged (not the size the media map gives)");
        }
        return bytes;
    } catch (const ZipError& error) {
        throw AnkiError(error.what());
    }
}

} // namespace quorvals
