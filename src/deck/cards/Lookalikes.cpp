#include "cards/Lookalikes.h"

#include "PictureRules.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <xxhash.h>
#if defined(__x86_64__) && __has_include(<xxh_x86dispatch.h>)
#include <xxh_x86dispatch.h>
#define QUORVALS_XXH3_DISPATCH 1
#endif

namespace quorvals {

std::uint64_t pictureHash(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    // 32-bit rows have no padding, so the pixels are one run of bytes.
    const auto seed =
        std::uint64_t(std::uint32_t(image.width())) << 32 | std::uint32_t(image.height());
#ifdef QUORVALS_XXH3_DISPATCH
    // The same value, by the widest vectors the processor has: the plain entry is SSE2 only.
    return XXH3_64bits_withSeed_dispatch(image.constBits(), std::size_t(image.sizeInBytes()), seed);
#else
    return XXH3_64bits_withSeed(image.constBits(), std::size_t(image.sizeInBytes()), seed);
#endif
}

std::vector<std::string>
lookalikeGroups(std::vector<std::pair<std::uint64_t, std::string>> pictures) {
    std::vector<std::size_t> order(pictures.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return pictures[a].first < pictures[b].first;
    });
    std::vector<std::pair<std::size_t, std::string>> groups; // by the first picture's place
    for (std::size_t start = 0, end = 0; start < order.size(); start = end) {
        const std::uint64_t hash = pictures[order[start]].first;
        // A picture whose image no other has, as nearly all are, is passed over at once.
        if (start + 1 == order.size() || pictures[order[start + 1]].first != hash) {
            end = start + 1;
            continue;
        }
        std::set<std::string> answers;
        std::string names;
        for (end = start; end < order.size() && pictures[order[end]].first == hash; ++end) {
            const std::string& name = pictures[order[end]].second;
            answers.insert(comparedFormOf(answerTextOf(name)));
            names += (names.empty() ? "" : ", ") + name;
        }
        if (answers.size() > 1)
            groups.emplace_back(order[start], std::move(names));
    }
    std::sort(groups.begin(), groups.end());
    std::vector<std::string> lines;
    lines.reserve(groups.size());
    for (auto& [first, names] : groups)
        lines.push_back(std::move(names));
    return lines;
}

} // namespace quorvals
