// Any bytes as "scores.txt": writing the lines back gives each one followed by CR LF and then the
// bytes from a NUL onward, reading that again gives the same lines, and every name is found at its
// first line.
#include "CaseFold.h"
#include "scores/ScoreStore.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const quorvals::ScoreStore& store) {
    std::vector<std::string> lines;
    for (int i = 0; i < store.count(); ++i)
        lines.emplace_back(store.lineAt(i));
    return lines;
}

std::string written(const quorvals::ScoreStore& store) {
    std::string bytes;
    store.writeLines([&bytes](std::string_view piece) { bytes += piece; });
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    quorvals::ScoreStore store;
    store.loadText(text);
    const std::vector<std::string> lines = linesOf(store);

    std::string expected;
    for (const std::string& line : lines)
        expected += line + "\r\n";
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
        expected += text.substr(nul);
    const std::string saved = written(store);
    if (saved != expected)
        std::abort();

    quorvals::ScoreStore again;
    again.loadText(saved);
    if (linesOf(again) != lines)
        std::abort();

    for (int i = 0; i < store.count(); ++i) {
        const std::string_view name = store.nameAt(i);
        if (name.empty())
            continue;
        const int first = store.indexOf(name);
        if (first < 0 || first > i || !quorvals::equalIgnoringCase(store.nameAt(first), name))
            std::abort();
    }
    return 0;
}
