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
    AtomicFile file(folder, name, calls, AtomicFile::Kind::New);
    file.write(bytes);
    file.commit();
}

} // namespace quorvals
