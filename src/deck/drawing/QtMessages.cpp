#include "drawing/QtMessages.h"

namespace quorvals {
namespace {

thread_local std::string tConcernedFile; // the file Qt's messages on this thread concern

} // namespace

QtMessagesConcern::QtMessagesConcern(std::string file) : FPrevious(std::move(tConcernedFile)) {
    tConcernedFile = std::move(file);
}

QtMessagesConcern::~QtMessagesConcern() {
    tConcernedFile = std::move(FPrevious);
}

const std::string& QtMessagesConcern::file() {
    return tConcernedFile;
}

} // namespace quorvals
