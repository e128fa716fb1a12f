#include "MakingFolder.h"

#include "QuizError.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace quorvals {

namespace fs = std::filesystem;

namespace {

const char* const kPrefix = ".making-";

bool isMakingName(const std::string& name) {
    return name.rfind(kPrefix, 0) == 0 && name.size() > std::strlen(kPrefix) &&
           name.find('/') == std::string::npos;
}

// What a launcher that was killed while making left: a making folder not touched for a day
// (one being made is written to all the time).
void removeAbandoned(const fs::path& parent) {
    std::error_code error;
    const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (fs::directory_iterator entries(parent, error), end; !error && entries != end;
         entries.increment(error)) {
        std::error_code ignored;
        if (isMakingName(entries->path().filename().string()) &&
            fs::last_write_time(entries->path(), ignored) < dayAgo)
            fs::remove_all(entries->path(), ignored);
    }
}

} // namespace

MakingFolder::MakingFolder(const fs::path& parent) {
    std::error_code error;
    fs::create_directories(parent, error);
    removeAbandoned(parent);
    std::string pattern = (parent / (std::string(kPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw QuizError("Cannot create folder \"" + parent.string() + "\". " +
                        std::strerror(errno));
    FPath = pattern;
}

MakingFolder::MakingFolder(const fs::path& parent, const std::string& name) {
    std::error_code error;
    // Never a link: what is removed with it must be its own.
    if (!isMakingName(name) || !fs::is_directory(fs::symlink_status(parent / name, error)))
        throw QuizError("\"" + (parent / name).string() + "\" is no folder a deck is made in.");
    FPath = parent / name;
}

MakingFolder::~MakingFolder() {
    std::error_code error;
    fs::remove_all(FPath, error);
}

} // namespace quorvals
