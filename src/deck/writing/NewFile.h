#pragma once

#include "AtomicFile.h"
#include "Folder.h"
#include "SystemCalls.h"

#include <csignal>
#include <string>
#include <string_view>

namespace quorvals {

// Holds Ctrl-C and termination back while one file is written, so that they never leave a
// temporary file behind; they take effect as soon as it is whole.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t FBefore;
};

// Writes the bytes as a new file, whole or not at all, never replacing one, and with Ctrl-C held
// back meanwhile. Throws QuizError "Cannot create file "<path>". <reason>".
void writeNewFileWhole(const Folder& folder, const std::string& name, std::string_view bytes,
                       const SystemCalls& calls);
// The same, for bytes already written unnamed (UnnamedFile::write): only linked in, where the
// system allows. Empty bytes with a file written whole: they are read back from it if needed.
void writeNewFileWhole(const Folder& folder, const std::string& name, std::string_view bytes,
                       UnnamedFile written, const SystemCalls& calls);

} // namespace quorvals
