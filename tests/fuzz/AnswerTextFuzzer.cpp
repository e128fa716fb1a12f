// The answer of a picture name is its second full-stop-separated part, or the whole name
// when it has no full stop.
#include "PictureRules.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts(1);
    for (char c : name) {
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    const std::string expected = parts.size() == 1 ? parts[0] : parts[1];
    if (quorvals::answerTextOf(name) != expected)
        std::abort();
    return 0;
}
