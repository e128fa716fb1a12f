#pragma once

#include <string>

namespace quorvals {

// While one lives, Qt's messages on its thread concern this file, and quorvals-deck names it in
// front of them.
class QtMessagesConcern {
public:
    explicit QtMessagesConcern(std::string file);
    ~QtMessagesConcern();
    QtMessagesConcern(const QtMessagesConcern&) = delete;
    QtMessagesConcern& operator=(const QtMessagesConcern&) = delete;
    // The file Qt's messages on this thread concern, or empty.
    static const std::string& file();

private:
    std::string FPrevious;
};

} // namespace quorvals
