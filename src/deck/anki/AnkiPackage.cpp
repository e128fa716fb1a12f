#include "AnkiPackage.h"

#include "ProtoWire.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zstd.h>

namespace quorvals {
namespace {

constexpr std::size_t kChunk = std::size_t(1) << 17;
const char* const kCollections[] = {"collection.anki21b", "collection.anki21", "collection.anki2"};

std::string sizeText(std::uint64_t bytes) {
    return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MB"
                                  : std::to_string(bytes) + " bytes";
}

[[noreturn]] void zipBomb(const std::string& what, std::uint64_t limit) {
    throw AnkiError("refused as a zip bomb: " + what + " expands to more than " + sizeText(limit));
}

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

struct AnkiPackage::Zip {
    zip_t* archive = nullptr;
    ~Zip() {
        if (archive)
            zip_discard(archive);
    }

    std::string nameOf(std::uint64_t index) const {
        const char* name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
        return name ? name : "#" + std::to_string(index);
    }

    // Streams an entry's bytes to out, refusing it beyond limit.
    void read(std::uint64_t index, std::uint64_t limit,
              const std::function<void(std::string_view)>& out) const {
        // Closed however the reading ends: `out` may refuse the expansion too.
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
            zip_fopen_index(archive, index, 0), zip_fclose);
        if (!file)
            throw AnkiError("the entry \"" + nameOf(index) + "\" cannot be read (" +
                            zip_strerror(archive) + ")");
        std::string buffer(kChunk, '\0');
        std::uint64_t total = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
            if (got < 0)
                throw AnkiError("the entry \"" + nameOf(index) + "\" is damaged (" +
                                zip_file_strerror(file.get()) + ")");
            if (got == 0)
                break;
            total += std::uint64_t(got);
            if (total > limit)
                zipBomb("the entry \"" + nameOf(index) + "\"", limit);
            out(std::string_view(buffer.data(), std::size_t(got)));
        }
    }

    QByteArray readWhole(std::uint64_t index, std::uint64_t limit) const {
        QByteArray bytes;
        read(index, limit,
             [&](std::string_view part) { bytes.append(part.data(), qsizetype(part.size())); });
        return bytes;
    }
};

namespace {

QByteArray decompressWhole(const QByteArray& compressed, std::uint64_t limit,
                           const std::string& what) {
    ZstdStream stream;
    QByteArray bytes;
    const bool ok = stream.feed(std::string_view(compressed.constData(), compressed.size()),
                                [&](std::string_view part) {
                                    if (std::uint64_t(bytes.size()) + part.size() > limit)
                                        zipBomb(what, limit);
                                    bytes.append(part.data(), qsizetype(part.size()));
                                });
    if (!ok || !stream.complete())
        throw AnkiError(what + " is damaged (not whole Zstandard data)");
    return bytes;
}

} // namespace

AnkiPackage::AnkiPackage(const std::string& path, AnkiLimits limits)
    : FLimits(limits), FZip(std::make_unique<Zip>()) {
    // Non-blocking, so that a FIFO cannot hold the run.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw AnkiError(std::string("cannot open it: ") + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw AnkiError("not a file");
    }
    int error = 0;
    FZip->archive = zip_fdopen(fd, ZIP_CHECKCONS, &error);
    if (!FZip->archive) {
        ::close(fd);
        if (error == ZIP_ER_NOZIP)
            throw AnkiError("not a zip archive, as an Anki package is");
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        const std::string reason = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        throw AnkiError("a damaged zip archive (" + reason + ")");
    }

    const auto entries = std::uint64_t(zip_get_num_entries(FZip->archive, 0));
    if (entries > FLimits.entries)
        throw AnkiError("refused as a zip bomb: " + std::to_string(entries) +
                        " entries, more than " + std::to_string(FLimits.entries));
    // What the entries say they expand to, before any is read; reading holds them to it.
    std::uint64_t total = 0;
    zip_int64_t collection = -1;
    for (const char* name : kCollections) {
        collection = zip_name_locate(FZip->archive, name, 0);
        if (collection >= 0) {
            FForm = QLatin1String(name);
            break;
        }
    }
    for (std::uint64_t i = 0; i < entries; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(FZip->archive, i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            throw AnkiError("a damaged zip archive (entry " + std::to_string(i) + " has no size)");
        // Older forms beside the newest are never read; they count only towards the whole.
        const bool unread =
            zip_int64_t(i) != collection && FZip->nameOf(i).rfind("collection.anki", 0) == 0;
        const std::uint64_t limit =
            zip_int64_t(i) == collection ? FLimits.database : FLimits.mediaFile;
        if (!unread && stat.size > limit)
            zipBomb("the entry \"" + FZip->nameOf(i) + "\"", limit);
        total += stat.size;
        if (total > FLimits.total)
            zipBomb("the package", FLimits.total);
    }
    if (collection < 0)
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
            FZip->read(std::uint64_t(collection), FLimits.database, [&](std::string_view part) {
                ok = ok && stream.feed(part, [&](std::string_view out) {
                    written += out.size();
                    if (written > FLimits.database)
                        zipBomb(what, FLimits.database);
                    copy.write(out);
                });
            });
            if (!ok || !stream.complete())
                throw AnkiError(what + " is damaged (not whole Zstandard data)");
        } else {
            FZip->read(std::uint64_t(collection), FLimits.database,
                       [&](std::string_view part) { copy.write(part); });
        }
        // A database left in write-ahead mode would want files beside it; the copy reads alone.
        unsigned char modes[2] = {};
        if (::pread(copy.fd(), modes, 2, 18) == 2 && modes[0] == 2 && modes[1] == 2) {
            const unsigned char legacy[2] = {1, 1};
            if (::pwrite(copy.fd(), legacy, 2, 18) != 2)
                throw AnkiError("cannot make a temporary copy of the collection");
        }
        FCollection = readAnkiCollection(copy.path());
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
    const zip_int64_t index = zip_name_locate(FZip->archive, "media", 0);
    if (index < 0)
        return;
    // The map names each of at most `entries` files once: a map larger than that could need is
    // refused while it streams in, before it takes the memory of a media file.
    constexpr std::uint64_t kMapBytesAnEntry = 256;
    const std::uint64_t mapLimit = std::min(FLimits.mediaFile, FLimits.entries * kMapBytesAnEntry);
    const QByteArray raw = FZip->readWhole(std::uint64_t(index), mapLimit);
    const auto locate = [&](const QString& name) {
        return zip_name_locate(FZip->archive, name.toUtf8().constData(), 0);
    };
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
                zipBomb("the media file \"" + name.toStdString() + "\"", FLimits.mediaFile);
            total += entry.size;
            if (total > FLimits.total)
                zipBomb("the package's media", FLimits.total);
            const zip_int64_t found = locate(QString::number(number));
            if (found >= 0 && !name.isEmpty()) {
                entry.index = std::uint64_t(found);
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
        const zip_int64_t found = locate(it.key());
        if (found >= 0 && it.value().isString())
            FMedia.emplace(it.value().toString(), MediaEntry{std::uint64_t(found), 0});
    }
}

QByteArray AnkiPackage::media(const QString& name) const {
    const auto found = FMedia.find(name);
    if (found == FMedia.end())
        throw AnkiError("the image \"" + name.toStdString() + "\" is not in the package");
    const std::string what = "the media file \"" + name.toStdString() + "\"";
    QByteArray bytes = FZip->readWhole(found->second.index, FLimits.mediaFile);
    if (FCompressedMedia && startsZstd(std::string_view(bytes.constData(), bytes.size()))) {
        const std::uint64_t size = found->second.size;
        bytes = decompressWhole(bytes, FLimits.mediaFile, what);
        if (size && std::uint64_t(bytes.size()) != size)
            throw AnkiError(what + " is damaged (not the size the media map gives)");
    }
    return bytes;
}

} // namespace quorvals
