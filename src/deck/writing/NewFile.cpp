#include "writing/NewFile.h"

#include "AtomicFile.h"
#include "QuizError.h"

#include <cerrno>

namespace quorvals {

SignalsHeld::SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &FBefore);
}

SignalsHeld::~SignalsHeld() {
    ::sigprocmask(SIG_SETMASK, &FBefore, nullptr);
}

void writeNewFileWhole(const Folder& folder, const std::string& name, std::string_view bytes,
                       const SystemCalls& calls) {
    const SignalsHeld held;
    AtomicFile::writeNew(folder, name, bytes, calls);
}

void writeNewFileWhole(const Folder& folder, const std::string& name, std::string_view bytes,
                       UnnamedFile written, const SystemCalls& calls) {
    // A link is whole at once, and an unnamed file vanishes with the process: nothing to hold
    // signals back for.
    if (AtomicFile::linkNew(folder, name, written))
        return;
    // A file written whole gave its bytes up as it was written: they are read back from it.
    std::string back;
    if (bytes.empty() && written.fd() >= 0) {
        if (!written.readBack(back))
            throw QuizError("Cannot create file \"" + folder.pathOf(name) +
                                "\". Its bytes could not be read back for writing by name",
                            EIO);
        bytes = back;
    }
    writeNewFileWhole(folder, name, bytes, calls);
}

} // namespace quorvals
