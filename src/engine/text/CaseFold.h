#pragma once

#include <string>
#include <string_view>

namespace quorvals {

// Names meet when their keys are equal: ASCII letters always fold; in names that are valid UTF-8
// every cased letter folds; any other byte stands for itself.
std::string caseFoldKey(std::string_view name);

bool equalIgnoringCase(std::string_view a, std::string_view b);

} // namespace quorvals
