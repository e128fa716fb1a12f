#include "UserDeck.h"

#include "QuizError.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

void copyPictures(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::directory_iterator entries(from, error);
    if (error)
        throw failure("Cannot open folder", from, error.value());
    for (const fs::directory_entry& entry : entries) {
        if (!entry.is_regular_file(error))
            continue;
        if (!fs::copy_file(entry.path(), to / entry.path().filename(), error))
            throw failure("Cannot copy file", entry.path(), error.value());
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
    if (::stat(deck.c_str(), &status) == 0 || errno != ENOENT)
        return false; // there already, or unreachable: changing to it reports why
    const fs::path parent = fs::path(deck).parent_path();
    std::error_code error;
    fs::create_directories(parent, error);
    if (error)
        throw failure("Cannot create folder", parent, error.value());

    std::string pattern = (parent / ".deck-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw failure("Cannot create folder", pattern, errno);
    const fs::path temporary = pattern;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temporary.c_str(), 0777 & ~mask);
    try {
        copyPictures(installed, temporary);
        if (::rename(temporary.c_str(), deck.c_str()) != 0) {
            const int reason = errno;
            // A second launcher that finished first made the same copy.
            if ((reason != EEXIST && reason != ENOTEMPTY) || ::stat(deck.c_str(), &status) != 0)
                throw failure("Cannot create folder", deck, reason);
            fs::remove_all(temporary, error);
            return false;
        }
    } catch (...) {
        fs::remove_all(temporary, error);
        throw;
    }
    return true;
}

} // namespace quorvals
