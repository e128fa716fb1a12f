#include "composer/WorkingSet.h"

#include "text/CaseFold.h"

#include <algorithm>

namespace quorvals {

bool WorkingSet::contains(std::string_view name) const {
    return std::any_of(FNames.begin(), FNames.end(),
                       [name](const std::string& held) { return equalIgnoringCase(held, name); });
}

} // namespace quorvals
