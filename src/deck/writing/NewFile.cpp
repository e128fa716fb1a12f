#include "writing/NewFile.h"

#include "AtomicFile.h"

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
    if (!AtomicFile::linkNew(folder, name, std::move(written)))
        writeNewFileWhole(folder, name, bytes, calls);
}

} // namespace quorvals
