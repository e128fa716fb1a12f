#pragma once

#include "PageBuffer.h"
#include "scores/NameIndex.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvals {

// The ordered name=value list behind "scores.txt". A line's name is its text before the first
// "="; a line without "=" has an empty name, which no lookup matches. Lines are never reordered
// or removed, and a line the program does not change keeps its bytes.
//
// All text lives in one buffer, addressed by offsets, so a large store costs little more memory
// than its file. A line that keeps its length is changed where it stands; a line that does not
// is written anew after the rest, and its old text stays in the buffer until more than half of it
// is such dead text; the live lines are then copied into a buffer of their own.
//
// Bytes from a NUL onward are not lines, but they are kept and written back after the lines, so
// that nothing in a file is lost and a person can mend it.
class ScoreStore {
public:
    ScoreStore();
    ScoreStore(const ScoreStore&) = delete;
    ScoreStore& operator=(const ScoreStore&) = delete;

    // What a line held, to put back when the save of a change to it fails.
    struct LineBackup {
        int position;
        std::string text;
    };

    // Replaces every line with those of a file's text: a line ends at CR, LF or CR LF, a final
    // break adds no empty line, and a NUL ends the text.
    void loadText(PageBuffer text);
    void loadText(std::string_view text);
    // A buffer for a file of this size to be read into, with room for the answers to come.
    static PageBuffer bufferFor(std::size_t fileBytes);

    int count() const { return static_cast<int>(FLines.size()); }
    // Every line followed by CR LF, handed over in as few pieces as the buffer allows: lines that
    // still stand in it as they were read go in one piece. Then the bytes from a NUL onward.
    void writeLines(const std::function<void(std::string_view bytes)>& sink) const;
    // The buffer's size, dead text included.
    std::size_t bufferBytes() const { return FText.size(); }
    std::string_view lineAt(int position) const;
    std::string_view nameAt(int position) const;
    std::string_view valueAt(int position) const;
    void setValueAt(int position, std::string_view value);

    // The first line whose name equals the given one, ignoring case, or -1.
    int indexOf(std::string_view name) const { return FIndex.find(name); }
    // The same, trying the hinted position first: names met in the order of the file cost no
    // lookup.
    int indexOf(std::string_view name, int hint) const;
    // Whether the line at this position is the first with the name, ignoring case.
    bool isFirstLineOf(int position, std::string_view name) const;
    // Whether the line is the one its own name's lookups find; false for a line without a name.
    bool isFirstOfItsName(int position) const {
        return FFirstOfName[static_cast<std::size_t>(position)];
    }
    // indexOf for many names at once: faster than one by one for a large store.
    void indexOfEach(std::span<const std::string_view> names, std::span<int> positions) const {
        FIndex.findEach(names, positions);
    }
    // Views into the store stay valid until it next changes.
    std::string_view valueOf(std::string_view name) const;
    // Rewrites the first matching line with the name spelled as given, or appends a new line.
    void setValueOf(std::string_view name, std::string_view value);
    // Appends name=value as the last line; for a name known to be new.
    void append(std::string_view name, std::string_view value);

    LineBackup backUp(int position) const { return {position, std::string(lineAt(position))}; }
    void restore(const LineBackup& backup);

private:
    // Where a line lies in the buffer.
    struct Extent {
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t nameLength; // all of it when there is no "=": such a line has no name
    };
    // The same in eight bytes: lines are short, and a line too long for 16 bits has its extent
    // kept aside.
    struct Line {
        std::uint32_t offset;
        std::uint16_t length; // kLongLine when kept aside
        std::uint16_t nameLength;
    };
    static constexpr std::uint16_t kLongLine = 0xFFFF;

    // nameAt for many positions, an empty name for -1.
    void namesAt(std::span<const int> positions, std::span<std::string_view> names) const;
    static std::string lineOf(std::string_view name, std::string_view value);
    Extent storeText(std::string_view text);
    Extent extentOf(int position) const {
        const Line& l = FLines[static_cast<std::size_t>(position)];
        return l.length != kLongLine ? Extent{l.offset, l.length, l.nameLength}
                                     : FLongLines.at(position);
    }
    // Sets the line at this position, or at count() appends it.
    void setLine(int position, const Extent& extent);
    // Where it stands when the length is kept, else as new text after the rest.
    void rewriteLine(int position, std::string_view text);
    void replaceLine(int position, const Extent& extent);

    PageBuffer FText;
    std::string FTail; // from a NUL onward
    std::size_t FDeadBytes = 0;
    std::vector<Line> FLines;
    std::unordered_map<int, Extent> FLongLines;
    std::vector<bool> FFirstOfName; // whether a line is the one its name's lookups find
    NameIndex FIndex;
};

} // namespace quorvals
