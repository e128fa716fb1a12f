#include "UserDeck.h"

#include "QuizError.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace quorvals {

namespace {

namespace fs = std::filesystem;

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "/";
}

QuizError failure(const std::string& what, const fs::path& path, int error) {
    return QuizError(what + " \"" + path.string() + "\". " + std::strerror(error));
}

// What of a folder its copy holds: its pictures, as the quiz lists them, and its scores; no
// other file, however large, is the deck's.
bool isDeckFile(const std::string& name) {
    constexpr std::string_view kPicture = ".bmp";
    return name == "scores.txt" ||
           (name.size() > kPicture.size() &&
            std::equal(
                kPicture.begin(), kPicture.end(), name.end() - kPicture.size(),
                [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }));
}

struct DeckFiles {
    std::vector<fs::path> files;
    std::uintmax_t bytes = 0;
};

// The deck's regular files in `from` that `to` lacks, where it is given.
DeckFiles deckFilesOf(const fs::path& from, const fs::path& to = {}) {
    DeckFiles found;
    std::error_code error;
    fs::directory_iterator entries(from, error);
    if (error)
        throw failure("Cannot open folder", from, error.value());
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!isDeckFile(name) || !entry.is_regular_file(error))
            continue;
        if (!to.empty() && (name == "scores.txt" || fs::exists(fs::symlink_status(to / name))))
            continue;
        found.files.push_back(entry.path());
        found.bytes += entry.file_size(error);
    }
    return found;
}

// Refuses a copy the disk cannot take, before any of it is made.
void checkRoom(const DeckFiles& deck, const fs::path& from, const fs::path& to) {
    struct statvfs disk {};
    if (deck.files.empty() || ::statvfs(to.c_str(), &disk) != 0)
        return;
    const std::uintmax_t available = std::uintmax_t(disk.f_bavail) * disk.f_frsize;
    // A block a file at most, besides its bytes.
    const std::uintmax_t needed = deck.bytes + deck.files.size() * disk.f_frsize;
    if (needed > available) {
        const auto megabytes = [](std::uintmax_t bytes) {
            return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
        };
        throw QuizError("Cannot copy the pictures of \"" + from.string() + "\" to \"" +
                        to.string() + "\". They need " + megabytes(needed) + " and the disk has " +
                        megabytes(available) + " free");
    }
}

// Each file is copied under a hidden name and renamed into place, so that no half file ever
// has a picture's name.
void copyDeckFiles(const DeckFiles& deck, const fs::path& to) {
    std::error_code error;
    for (const fs::path& file : deck.files) {
        const fs::path part = to / (".part-" + file.filename().string());
        if (!fs::copy_file(file, part, fs::copy_options::overwrite_existing, error))
            throw failure("Cannot copy file", file, error.value());
        fs::rename(part, to / file.filename(), error);
        if (error) {
            fs::remove(part, error);
            throw failure("Cannot copy file", file, EIO);
        }
    }
}

// Copies a killed launcher left: each copying launcher holds a lock on its folder, so one that
// can be locked belongs to no one.
void removeAbandonedCopies(const fs::path& parent) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(".deck-") || !entry.is_directory(error))
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            fs::remove_all(entry.path(), error);
        ::close(fd);
    }
}

} // namespace

fs::path dataFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const fs::path base = dataHome && dataHome[0] == '/' ? fs::path(dataHome)
                                                         : fs::path(homeFolder()) / ".local/share";
    return base / "quorvals";
}

fs::path canonical(const std::string& folder) {
    std::error_code error;
    const fs::path path = fs::canonical(folder, error);
    return error ? fs::path(folder).lexically_normal() : path;
}

// FNV-1a: stable from run to run and build to build, so a folder keeps its copy.
std::string keyOf(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char byte : text)
        hash = (hash ^ byte) * 0x100000001b3ull;
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    return key;
}

std::string UserDeck::path() {
    return (dataFolder() / "deck").string();
}

bool UserDeck::needsCopy(const std::string& folder, const std::string& installed) {
    const fs::path path = canonical(folder);
    if (path == canonical(installed))
        return true;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false; // changing to it reports why
    if (::access(path.c_str(), W_OK | X_OK) == 0)
        return false;
    const fs::path scores = path / "scores.txt";
    return ::stat(scores.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
           ::access(scores.c_str(), W_OK) != 0;
}

std::string UserDeck::copyPathFor(const std::string& folder, const std::string& installed) {
    const fs::path path = canonical(folder);
    if (path == canonical(installed))
        return UserDeck::path();
    const std::string name = path.filename().empty() ? "root" : path.filename().string();
    return (dataFolder() / "copies" / (name + "-" + keyOf(path.string()))).string();
}

bool UserDeck::makeFrom(const std::string& installed, const std::string& deck) {
    struct stat status;
    if (::stat(deck.c_str(), &status) == 0) {
        // Pictures added to the folder since come in, as the quiz takes in new pictures.
        if (S_ISDIR(status.st_mode)) {
            const DeckFiles added = deckFilesOf(installed, deck);
            checkRoom(added, installed, deck);
            copyDeckFiles(added, deck);
        }
        return false;
    }
    if (errno != ENOENT)
        return false; // unreachable: changing to it reports why
    const fs::path parent = fs::path(deck).parent_path();
    std::error_code error;
    fs::create_directories(parent, error);
    if (error)
        throw failure("Cannot create folder", parent, error.value());
    removeAbandonedCopies(parent);
    const DeckFiles files = deckFilesOf(installed);
    checkRoom(files, installed, parent);

    std::string pattern = (parent / ".deck-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw failure("Cannot create folder", pattern, errno);
    const fs::path temporary = pattern;
    // Held until the copy is in place or gone; see removeAbandonedCopies.
    const int held = ::open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held >= 0)
        ::flock(held, LOCK_EX);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temporary.c_str(), 0777 & ~mask);
    try {
        copyDeckFiles(files, temporary);
        if (::rename(temporary.c_str(), deck.c_str()) != 0) {
            const int reason = errno;
            // A second launcher that finished first made the same copy.
            if ((reason != EEXIST && reason != ENOTEMPTY) || ::stat(deck.c_str(), &status) != 0)
                throw failure("Cannot create folder", deck, reason);
            fs::remove_all(temporary, error);
            if (held >= 0)
                ::close(held);
            return false;
        }
    } catch (...) {
        fs::remove_all(temporary, error);
        if (held >= 0)
            ::close(held);
        throw;
    }
    if (held >= 0)
        ::close(held);
    return true;
}

} // namespace quorvals
