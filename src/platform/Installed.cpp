/*
 * Finds the running program through /proc/self/exe and resolves the package's files relative to
 * the program's folder.
 */
#include "Installed.h"

#include <climits>
#include <filesystem>
#include <unistd.h>

namespace quorvals {

std::string ownFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0)
        return {};
    const std::string self(path, std::size_t(length));
    // Keeps everything before the last slash, so /usr/bin/quiz gives /usr/bin.
    return self.substr(0, self.rfind('/'));
}

std::string installedPath(const std::string& fromBindir, const std::string& inBuildTree) {
    const std::string folder = ownFolder();
    std::string installed =
        (std::filesystem::path(folder) / fromBindir).lexically_normal().string();
    const std::string buildTree = QUORVALS_BUILD_TREE;
    // The prefix counts only when it ends at a path boundary, so a build tree at /b does not claim
    // /bx.
    const bool inBuild = folder.compare(0, buildTree.size(), buildTree) == 0 &&
                         (folder.size() == buildTree.size() || folder[buildTree.size()] == '/');
    // The build-tree file is used only when nothing is installed at the resolved path and the
    // build-tree file exists.
    if (inBuild && ::access(installed.c_str(), F_OK) != 0 &&
        ::access(inBuildTree.c_str(), F_OK) == 0)
        return inBuildTree;
    return installed;
}

} // namespace quorvals
