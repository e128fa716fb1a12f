#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorvals {

// Decompresses a bzip2 file (one stream or several one after the other) piece by piece and hands
// each line to onLine, without its line end. Throws std::runtime_error naming the file when it
// cannot be opened or read, is not bzip2, or is damaged or cut short.
void forEachBzip2Line(const std::string& path, const std::function<void(std::string_view)>& onLine);

} // namespace quorvals
