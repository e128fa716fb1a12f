#include "scores/ScoreStore.h"

#include "QuizError.h"

#include <cstring>
#include <limits>

namespace quorvals {
namespace {

// Offsets are 32-bit to keep the store small; a score file is never near that size.
constexpr std::size_t kMaxText = std::numeric_limits<std::uint32_t>::max() / 2;

std::string_view nameOfLine(std::string_view line) {
    const std::size_t equals = line.find('=');
    return equals == std::string_view::npos ? std::string_view{} : line.substr(0, equals);
}

} // namespace

ScoreStore::ScoreStore() : FIndex([this](int position) { return nameAt(position); }) {}

void ScoreStore::loadText(std::string text) {
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    if (text.size() > kMaxText)
        throw QuizError("The score file is too large");
    FText = std::move(text);
    FLines.clear();
    FIndex.clear();
    std::size_t start = 0;
    while (start < FText.size()) {
        std::size_t end = FText.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = FText.size();
        FLines.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)});
        if (end < FText.size() && FText[end] == '\r' && end + 1 < FText.size() && FText[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    FLines.shrink_to_fit();
    for (int position = 0; position < count(); ++position)
        if (!nameAt(position).empty())
            FIndex.insert(position);
}

std::string_view ScoreStore::lineAt(int position) const {
    const Line& line = FLines.at(static_cast<std::size_t>(position));
    return std::string_view(FText).substr(line.offset, line.length);
}

std::string_view ScoreStore::nameAt(int position) const { return nameOfLine(lineAt(position)); }

std::string ScoreStore::valueAt(int position) const {
    const std::string_view line = lineAt(position);
    const std::size_t skip = nameAt(position).size() + 1;
    return skip >= line.size() ? std::string{} : std::string(line.substr(skip));
}

ScoreStore::Line ScoreStore::storeLine(std::string_view name, std::string_view value) {
    if (FText.size() + name.size() + value.size() + 1 > kMaxText)
        throw QuizError("The score list is too large");
    // The new text may come from FText itself, so it is assembled before FText can move.
    std::string text;
    text.reserve(name.size() + 1 + value.size());
    text.append(name).append("=").append(value);
    const Line line{static_cast<std::uint32_t>(FText.size()), static_cast<std::uint32_t>(text.size())};
    FText.append(text);
    return line;
}

void ScoreStore::setValueAt(int position, std::string_view value) {
    const std::string name(nameAt(position));
    FLines.at(static_cast<std::size_t>(position)) = storeLine(name, value);
}

std::string ScoreStore::valueOf(std::string_view name) const {
    const int position = indexOf(name);
    return position < 0 ? std::string{} : valueAt(position);
}

void ScoreStore::setValueOf(std::string_view name, std::string_view value) {
    const int position = name.empty() ? -1 : indexOf(name);
    const Line line = storeLine(name, value);
    if (position >= 0) {
        FLines[static_cast<std::size_t>(position)] = line;
        return;
    }
    FLines.push_back(line);
    if (!name.empty())
        FIndex.insert(count() - 1);
}

} // namespace quorvals
