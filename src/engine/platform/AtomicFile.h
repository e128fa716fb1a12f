#pragma once

#include "platform/SystemCalls.h"

#include <string>
#include <string_view>

namespace quorvals {

// Replaces a file so that, whatever happens, it holds either its old content or the new one:
// the bytes go to a temporary file beside it, which is flushed to disk and renamed over it.
// Any failure throws QuizError "Cannot create file "<path>". <reason>" and leaves the old file.
class AtomicFile {
public:
    AtomicFile(std::string path, const SystemCalls& calls);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view bytes);
    void commit();

private:
    [[noreturn]] void fail(int error);
    void discard();
    void flushBuffer();
    void writeAll(std::string_view bytes);

    std::string FPath;
    std::string FTemporaryPath;
    const SystemCalls& FCalls;
    std::string FBuffer;
    int FFd = -1;
    bool FCommitted = false;
};

} // namespace quorvals
