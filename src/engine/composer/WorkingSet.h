#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvals {

// The pictures in play, in order, no name twice ignoring case.
class WorkingSet {
public:
    int count() const { return static_cast<int>(FNames.size()); }
    bool isEmpty() const { return FNames.empty(); }
    // Throws QuizError "List index out of bounds (<position>)" past the end, as a question
    // asked before any was composed does.
    const std::string& at(int position) const;
    bool contains(std::string_view name) const;
    void append(std::string name) { FNames.push_back(std::move(name)); }
    void removeAt(int position) { FNames.erase(FNames.begin() + position); }
    void clear() { FNames.clear(); }

private:
    std::vector<std::string> FNames;
};

} // namespace quorvals
