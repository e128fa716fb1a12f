#include "scores/ScoreStore.h"

#include "ByteSearch.h"
#include "CaseFold.h"
#include "QuizError.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quorvals {
namespace {

// Offsets are 32-bit to keep the store small; a score file is never near that size.
constexpr std::size_t kMaxText = std::numeric_limits<std::uint32_t>::max() / 2;

std::uint32_t nameLengthOf(std::string_view line) {
    const std::size_t equals = line.find('=');
    return static_cast<std::uint32_t>(equals == std::string_view::npos ? line.size() : equals);
}

} // namespace

ScoreStore::ScoreStore()
    : FIndex([this](int position) { return nameAt(position); },
             [this](std::span<const int> positions, std::span<std::string_view> names) {
                 namesAt(positions, names);
             }) {}

void ScoreStore::namesAt(std::span<const int> positions, std::span<std::string_view> names) const {
    // The lines are fetched together before any is read: a large store is far from the cache.
    for (const int position : positions)
        if (position >= 0)
            __builtin_prefetch(&FLines[static_cast<std::size_t>(position)]);
    for (std::size_t i = 0; i < positions.size(); ++i)
        names[i] = positions[i] < 0 ? std::string_view{} : nameAt(positions[i]);
}

PageBuffer ScoreStore::bufferFor(std::size_t fileBytes) {
    // Room untouched costs no memory, while growing later would hold the old and the new text at
    // once.
    return PageBuffer(2 * fileBytes + 4096);
}

void ScoreStore::loadText(std::string_view text) {
    PageBuffer buffer = bufferFor(text.size());
    buffer.append(text);
    loadText(std::move(buffer));
}

void ScoreStore::loadText(PageBuffer fileText) {
    FTail.clear();
    if (const std::size_t nul = fileText.view().find('\0'); nul != std::string_view::npos) {
        FTail = fileText.view().substr(nul);
        fileText.resize(nul);
    }
    if (fileText.size() > kMaxText)
        throw QuizError("The score file is too large");
    FText = std::move(fileText);
    FDeadBytes = 0;
    FLines.clear();
    FLongLines.clear();
    FIndex.clear();
    const auto breaks = countOf<'\n'>(FText.view());
    FIndex.reserve(breaks + 1);
    FLines.reserve(breaks + 1);
    const std::string_view text = FText.view();
    // One pass over the "=" and the breaks: a line's name ends at its first "="; a line without
    // one has no name.
    constexpr std::size_t kNoName = std::string_view::npos;
    std::size_t start = 0, nameEnd = kNoName;
    const auto endLine = [&](std::size_t end) {
        const std::size_t nameLength = (nameEnd == kNoName ? end : nameEnd) - start;
        setLine(count(),
                {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start),
                 static_cast<std::uint32_t>(nameLength)});
        nameEnd = kNoName;
    };
    forEachOf<'=', '\r', '\n'>(text, [&](std::size_t at) {
        if (text[at] == '=') {
            if (nameEnd == kNoName)
                nameEnd = at;
        } else if (at >= start) { // not the LF of a CR LF
            endLine(at);
            start =
                text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
        }
    });
    if (start < text.size())
        endLine(text.size());
    if (FLines.size() >= NameIndex::maxPositions())
        throw QuizError("The score file has too many lines");
    FFirstOfName.assign(FLines.size(), false);
    FIndex.insertEach(0, count(), FFirstOfName);
}

void ScoreStore::writeLines(const std::function<void(std::string_view)>& sink) const {
    const std::string_view text = FText.view();
    std::size_t runStart = 0, runEnd = 0; // a piece of the buffer that is already file content
    for (int position = 0; position < count(); ++position) {
        const Extent l = extentOf(position);
        const std::size_t end = std::size_t{l.offset} + l.length;
        const bool endsInCrLf = text.substr(end, 2) == "\r\n";
        if (endsInCrLf && l.offset == runEnd && runEnd > runStart) {
            runEnd = end + 2;
            continue;
        }
        if (runEnd > runStart)
            sink(text.substr(runStart, runEnd - runStart));
        runStart = runEnd = 0;
        if (endsInCrLf) {
            runStart = l.offset;
            runEnd = end + 2;
        } else {
            sink(text.substr(l.offset, l.length));
            sink("\r\n");
        }
    }
    if (runEnd > runStart)
        sink(text.substr(runStart, runEnd - runStart));
    if (!FTail.empty())
        sink(FTail);
}

std::string_view ScoreStore::lineAt(int position) const {
    const Extent l = extentOf(position);
    return {FText.data() + l.offset, l.length};
}

std::string_view ScoreStore::nameAt(int position) const {
    const Extent l = extentOf(position);
    return l.nameLength == l.length ? std::string_view{}
                                    : std::string_view{FText.data() + l.offset, l.nameLength};
}

std::string_view ScoreStore::valueAt(int position) const {
    const Extent l = extentOf(position);
    // The text after the name and its "=", or for a line without a name, after its first byte.
    const std::size_t skip = (l.nameLength == l.length ? 0 : l.nameLength) + 1;
    return skip >= l.length ? std::string_view{} : lineAt(position).substr(skip);
}

std::string ScoreStore::lineOf(std::string_view name, std::string_view value) {
    // The name may lie in FText itself, so the line is assembled apart before FText changes.
    std::string text;
    text.reserve(name.size() + 1 + value.size());
    text.append(name).append("=").append(value);
    return text;
}

ScoreStore::Extent ScoreStore::storeText(std::string_view text) {
    if (FText.size() + text.size() > kMaxText)
        throw QuizError("The score list is too large");
    const Extent line{static_cast<std::uint32_t>(FText.size()),
                      static_cast<std::uint32_t>(text.size()), nameLengthOf(text)};
    FText.append(text);
    return line;
}

void ScoreStore::setLine(int position, const Extent& extent) {
    const bool isLong = extent.length >= kLongLine;
    const Line line{extent.offset, isLong ? kLongLine : static_cast<std::uint16_t>(extent.length),
                    isLong ? kLongLine : static_cast<std::uint16_t>(extent.nameLength)};
    if (position == count())
        FLines.push_back(line);
    else
        FLines[static_cast<std::size_t>(position)] = line;
    if (isLong)
        FLongLines[position] = extent;
    else if (!FLongLines.empty())
        FLongLines.erase(position);
}

void ScoreStore::rewriteLine(int position, std::string_view text) {
    const Extent old = extentOf(position);
    if (text.size() == old.length) {
        // Most answers change a score by a digit: the line is rewritten where it stands, so that
        // the buffer stays the file's content in one piece and gains no dead text.
        std::memmove(FText.data() + old.offset, text.data(), text.size());
        setLine(position, {old.offset, old.length, nameLengthOf(text)});
        return;
    }
    replaceLine(position, storeText(text));
}

void ScoreStore::replaceLine(int position, const Extent& extent) {
    FDeadBytes += extentOf(position).length;
    setLine(position, extent);
    if (FDeadBytes <= FText.size() / 2)
        return;
    // Each live line followed by CR LF: the buffer is then the file's content, written in one
    // piece.
    PageBuffer text(FText.size() - FDeadBytes + 2 * FLines.size());
    for (int at = 0; at < count(); ++at) {
        Extent l = extentOf(at);
        const std::string_view lineText = FText.view().substr(l.offset, l.length);
        l.offset = static_cast<std::uint32_t>(text.size());
        text.append(lineText);
        text.append("\r\n");
        setLine(at, l);
    }
    FText = std::move(text);
    FDeadBytes = 0;
}

void ScoreStore::setValueAt(int position, std::string_view value) {
    rewriteLine(position, lineOf(nameAt(position), value));
}

void ScoreStore::restore(const LineBackup& backup) {
    rewriteLine(backup.position, backup.text);
}

int ScoreStore::indexOf(std::string_view name, int hint) const {
    return isFirstLineOf(hint, name) ? hint : indexOf(name);
}

bool ScoreStore::isFirstLineOf(int position, std::string_view name) const {
    return position >= 0 && position < count() &&
           FFirstOfName[static_cast<std::size_t>(position)] &&
           equalIgnoringCase(nameAt(position), name);
}

std::string_view ScoreStore::valueOf(std::string_view name) const {
    const int position = indexOf(name);
    return position < 0 ? std::string_view{} : valueAt(position);
}

void ScoreStore::setValueOf(std::string_view name, std::string_view value) {
    const int position = name.empty() ? -1 : indexOf(name);
    if (position >= 0)
        rewriteLine(position, lineOf(name, value));
    else
        append(name, value);
}

void ScoreStore::append(std::string_view name, std::string_view value) {
    if (FLines.size() + 1 >= NameIndex::maxPositions())
        throw QuizError("The score list has too many lines");
    setLine(count(), storeText(lineOf(name, value)));
    FFirstOfName.push_back(!nameAt(count() - 1).empty() && FIndex.insert(count() - 1));
}

} // namespace quorvals
