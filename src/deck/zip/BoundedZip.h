#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <QByteArray>
#include <stdexcept>
#include <string>
#include <string_view>

struct zip; // libzip's archive, zip_t

namespace quorvals {

// What is wrong with an archive, in words for its user.
class ZipError : public std::runtime_error {
public:
    ZipError(const std::string& message, bool notZip = false)
        : std::runtime_error(message), FNotZip(notZip) {}
    // The bytes are no zip at all, rather than a damaged one.
    bool notZip() const { return FNotZip; }

private:
    bool FNotZip;
};

// "8 MB" for whole megabytes, else "8192 bytes".
std::string zipSizeText(std::uint64_t bytes);
// Throws ZipError "refused as a zip bomb: WHAT expands to more than LIMIT".
[[noreturn]] void refuseZipBomb(const std::string& what, std::uint64_t limit);

// A zip archive read one entry at a time, each held to a bound while it streams in; names in it
// are only keys, never paths. Its checksums and directory are checked when it opens. Not for
// use from two threads at once.
class BoundedZip {
public:
    // The archive a regular file's descriptor reads, which it takes and closes.
    static BoundedZip fromDescriptor(int fd, std::uint64_t maxEntries);
    // The archive in bytes that outlive it.
    static BoundedZip fromBytes(const QByteArray& bytes, std::uint64_t maxEntries);
    ~BoundedZip();
    BoundedZip(BoundedZip&& other) noexcept;
    BoundedZip& operator=(BoundedZip&&) = delete;
    BoundedZip(const BoundedZip&) = delete;
    BoundedZip& operator=(const BoundedZip&) = delete;

    std::uint64_t entries() const { return FEntries; }
    // An entry's name, or "#N" where it has none.
    std::string nameOf(std::uint64_t index) const;
    std::optional<std::uint64_t> locate(const std::string& name) const;
    // What the directory says the entry expands to; reading holds it to its bound regardless.
    std::uint64_t declaredSize(std::uint64_t index) const;

    // Streams an entry's bytes to out, refusing it as a zip bomb beyond limit.
    void read(std::uint64_t index, std::uint64_t limit,
              const std::function<void(std::string_view)>& out) const;
    QByteArray readWhole(std::uint64_t index, std::uint64_t limit) const;

private:
    BoundedZip(::zip* archive, std::uint64_t maxEntries);
    ::zip* FArchive;
    std::uint64_t FEntries = 0;
};

} // namespace quorvals
