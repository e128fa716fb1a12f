/*
 * Gives bounds-checked access to the names in play, and a membership test that ignores case by
 * scanning them all.
 */
#include "composer/WorkingSet.h"

#include "CaseFold.h"
#include "QuizError.h"

#include <algorithm>

namespace quorvals {

const std::string& WorkingSet::at(int position) const {
    // Negative positions fail the check as well.
    if (position < 0 || position >= count())
        throw QuizError("List index out of bounds (" + std::to_string(position) + ")");
    return FNames[static_cast<std::size_t>(position)];
}

bool WorkingSet::contains(std::string_view name) const {
    return std::any_of(FNames.begin(), FNames.end(),
                       [name](const std::string& held) { return equalIgnoringCase(held, name); });
}

} // namespace quorvals
