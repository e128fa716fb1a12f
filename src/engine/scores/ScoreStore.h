#pragma once

#include "scores/NameIndex.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvals {

// The ordered name=value list behind "scores.txt". A line's name is its text before the first
// "="; a line without "=" has an empty name, which no lookup matches. Lines are never reordered
// or removed, and a line the program does not change keeps its bytes.
//
// All text lives in one buffer, addressed by offsets, so a large store costs little more memory
// than its file.
class ScoreStore {
public:
    ScoreStore();
    ScoreStore(const ScoreStore&) = delete;
    ScoreStore& operator=(const ScoreStore&) = delete;

    // Replaces every line with those of a file's text: a line ends at CR, LF or CR LF, a final
    // break adds no empty line, and a NUL ends the text.
    void loadText(std::string text);

    int count() const { return static_cast<int>(FLines.size()); }
    std::string_view lineAt(int position) const;
    std::string_view nameAt(int position) const;
    std::string valueAt(int position) const;
    void setValueAt(int position, std::string_view value);

    // The first line whose name equals the given one, ignoring case, or -1.
    int indexOf(std::string_view name) const { return FIndex.find(name); }
    std::string valueOf(std::string_view name) const;
    // Rewrites the first matching line with the name spelled as given, or appends a new line.
    void setValueOf(std::string_view name, std::string_view value);

private:
    struct Line {
        std::uint32_t offset;
        std::uint32_t length;
    };

    Line storeLine(std::string_view name, std::string_view value);

    std::string FText;
    std::vector<Line> FLines;
    NameIndex FIndex;
};

} // namespace quorvals
