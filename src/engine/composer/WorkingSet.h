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
    const std::string& at(int position) const {
        return FNames.at(static_cast<std::size_t>(position));
    }
    bool contains(std::string_view name) const;
    void append(std::string name) { FNames.push_back(std::move(name)); }
    void removeAt(int position) { FNames.erase(FNames.begin() + position); }

private:
    std::vector<std::string> FNames;
};

} // namespace quorvals
