#pragma once

#include <string>

namespace quorvals {

// The folder the running program lives in, from /proc/self/exe; empty when that cannot be read.
std::string ownFolder();

// Where a file the package installs is, given as a path relative to the programs' folder, so
// that an installation moved elsewhere as a whole still works. A program run from the build
// tree, where nothing is installed, is given `inBuildTree` (the build's own or the source's)
// when that exists.
std::string installedPath(const std::string& fromBindir, const std::string& inBuildTree);

} // namespace quorvals
