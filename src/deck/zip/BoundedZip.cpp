/*
 * Opens zip archives through libzip, from a descriptor or from bytes in memory, with the archive's
 * consistency checked, and refuses one whose entry count is beyond a bound. Entries are then
 * streamed in fixed chunks while their running total is held to a limit the caller gives. Failures
 * to open become ZipError, marked notZip when libzip reports the bytes are no zip at all. Each
 * BoundedZip owns its zip_t and discards it when destroyed; one moved from holds null and discards
 * nothing.
 */
#include "BoundedZip.h"

#include <memory>
#include <unistd.h>
#include <zip.h>

namespace quorvals {
namespace {

// 1 << 17 is 131072 bytes: one read's buffer, so memory stays the same however large an entry
// expands.
constexpr std::size_t kChunk = std::size_t(1) << 17;

// Ends the error, which is read once.
ZipError openError(zip_error_t& problem) {
    // The code and text are taken before zip_error_fini, which releases the error and the text it
    // made.
    const bool notZip = zip_error_code_zip(&problem) == ZIP_ER_NOZIP;
    const std::string reason = zip_error_strerror(&problem);
    zip_error_fini(&problem);
    return notZip ? ZipError("not a zip archive", true)
                  : ZipError("a damaged zip archive (" + reason + ")");
}

} // namespace

std::string zipSizeText(std::uint64_t bytes) {
    // 8388608 gives "8 MB" and 8192 gives "8192 bytes"; zero counts as whole megabytes, "0 MB".
    return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MB"
                                  : std::to_string(bytes) + " bytes";
}

void refuseZipBomb(const std::string& what, std::uint64_t limit) {
    throw ZipError("refused as a zip bomb: " + what + " expands to more than " +
                   zipSizeText(limit));
}

BoundedZip BoundedZip::fromDescriptor(int fd, std::uint64_t maxEntries) {
    int code = 0;
    zip_t* archive = zip_fdopen(fd, ZIP_CHECKCONS, &code);
    // The descriptor is closed here on failure, so the caller gives it up whether or not the open
    // succeeds.
    if (!archive) {
        ::close(fd);
        zip_error_t problem;
        zip_error_init_with_code(&problem, code);
        throw openError(problem);
    }
    return BoundedZip(archive, maxEntries);
}

BoundedZip BoundedZip::fromBytes(const QByteArray& bytes, std::uint64_t maxEntries) {
    zip_error_t problem;
    zip_error_init(&problem);
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &problem);
    zip_t* archive =
        source ? zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &problem) : nullptr;
    if (!archive) {
        // Once the archive is open it owns the source; only a failed open leaves it to be freed
        // here.
        if (source)
            zip_source_free(source);
        throw openError(problem);
    }
    zip_error_fini(&problem);
    return BoundedZip(archive, maxEntries);
}

BoundedZip::BoundedZip(zip_t* archive, std::uint64_t maxEntries) : FArchive(archive) {
    const zip_int64_t entries = zip_get_num_entries(FArchive, 0);
    if (entries < 0 || std::uint64_t(entries) > maxEntries) {
        // A throwing constructor runs no destructor, so the archive is discarded before the throw.
        zip_discard(FArchive);
        throw ZipError("refused as a zip bomb: " + std::to_string(entries) +
                       " entries, more than " + std::to_string(maxEntries));
    }
    FEntries = std::uint64_t(entries);
}

BoundedZip::~BoundedZip() {
    if (FArchive)
        zip_discard(FArchive);
}

BoundedZip::BoundedZip(BoundedZip&& other) noexcept
    : FArchive(other.FArchive), FEntries(other.FEntries) {
    other.FArchive = nullptr;
}

std::string BoundedZip::nameOf(std::uint64_t index) const {
    const char* name = zip_get_name(FArchive, index, ZIP_FL_ENC_GUESS);
    return name ? name : "#" + std::to_string(index);
}

std::optional<std::uint64_t> BoundedZip::locate(const std::string& name) const {
    const zip_int64_t index = zip_name_locate(FArchive, name.c_str(), 0);
    if (index < 0)
        return std::nullopt;
    return std::uint64_t(index);
}

std::uint64_t BoundedZip::declaredSize(std::uint64_t index) const {
    zip_stat_t stat;
    if (zip_stat_index(FArchive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw ZipError("a damaged zip archive (entry " + std::to_string(index) + " has no size)");
    return stat.size;
}

void BoundedZip::read(std::uint64_t index, std::uint64_t limit,
                      const std::function<void(std::string_view)>& out) const {
    // Closed however the reading ends: `out` may refuse the expansion too.
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
        zip_fopen_index(FArchive, index, 0), zip_fclose);
    if (!file)
        throw ZipError("the entry \"" + nameOf(index) + "\" cannot be read (" +
                       zip_strerror(FArchive) + ")");
    std::string buffer(kChunk, '\0');
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0)
            throw ZipError("the entry \"" + nameOf(index) + "\" is damaged (" +
                           zip_file_strerror(file.get()) + ")");
        if (got == 0)
            return;
        total += std::uint64_t(got);
        // The total is checked before `out` sees the chunk, so no bytes past the limit reach it;
        // the chunk that crosses the limit is refused whole.
        if (total > limit)
            refuseZipBomb("the entry \"" + nameOf(index) + "\"", limit);
        out(std::string_view(buffer.data(), std::size_t(got)));
    }
}

QByteArray BoundedZip::readWhole(std::uint64_t index, std::uint64_t limit) const {
    QByteArray bytes;
    read(index, limit,
         [&](std::string_view part) { bytes.append(part.data(), qsizetype(part.size())); });
    return bytes;
}

} // namespace quorvals
