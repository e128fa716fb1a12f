#include "composer/DrawableLines.h"

#include "platform/RandomSource.h"
#include "scores/PictureCatalogue.h"
#include "scores/ScoreStore.h"

namespace quorvals {

void DrawableLines::enter(const ScoreStore& store, const PictureCatalogue& catalogue) {
    FLines.clear();
    FSetAside.clear();
    for (int position = 0; position < store.count(); ++position)
        if (catalogue.isDrawable(store, position))
            FLines.push_back(position);
    FPictureCount = catalogue.drawableCount();
}

int DrawableLines::firstLineOf(const ScoreStore& store, int position) const {
    return store.indexOf(store.nameAt(position), position);
}

int DrawableLines::draw(const ScoreStore& store, RandomSource& random) {
    while (!FLines.empty()) {
        const auto drawn = static_cast<std::size_t>(random.draw(static_cast<int>(FLines.size())));
        const int position = FLines[drawn];
        if (FSetAside.empty() ||
            (!FSetAside.contains(position) && !FSetAside.contains(firstLineOf(store, position))))
            return position;
        // Each set-aside line is dropped when first met, so the odds of the others stay even.
        FLines[drawn] = FLines.back();
        FLines.pop_back();
    }
    return -1;
}

void DrawableLines::setAsideLine(const ScoreStore& store, int position) {
    if (FSetAside.insert(position).second && firstLineOf(store, position) == position)
        --FPictureCount;
}

void DrawableLines::setAsidePicture(const ScoreStore& store, std::string_view name) {
    const int first = store.indexOf(name);
    if (first >= 0)
        setAsideLine(store, first);
}

} // namespace quorvals
