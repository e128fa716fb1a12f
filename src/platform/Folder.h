#pragma once

#include <string>
#include <string_view>

namespace quorvals {

// Whether a path names a folder (after following links), by its bytes.
bool isFolder(const std::string& path);

// An open folder: files in it are reached relative to its descriptor, so they stay the same
// files when the folder is renamed or another folder takes its old name. The path it was opened
// by is only for messages.
class Folder {
public:
    // Named by its path, a folder opens it. A folder that cannot be opened makes every use of it
    // fail with the reason it could not be opened.
    Folder(const std::string& path); // NOLINT(google-explicit-constructor): a path names a folder
    // The current working directory, named by its full path.
    static Folder current();
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Another descriptor of the same open folder, so its locks are shared.
    Folder duplicate() const;
    // The folder at a path relative to this one (or absolute).
    Folder folderAt(const std::string& path) const;

    // -1 when the folder could not be opened; openError() then says why.
    int fd() const { return FFd; }
    int openError() const { return FOpenError; }
    const std::string& path() const { return FPath; }
    std::string pathOf(std::string_view name) const;

private:
    Folder(int fd, int openError, std::string path);

    int FFd = -1;
    int FOpenError = 0;
    std::string FPath;
};

} // namespace quorvals
