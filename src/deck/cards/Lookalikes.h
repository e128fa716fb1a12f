#pragma once

#include <cstdint>
#include <QImage>
#include <string>
#include <utility>
#include <vector>

namespace quorvals {

// A hash of the picture's size and pixels, to tell pictures that are the same image.
std::uint64_t pictureHash(const QImage& picture);

// The pictures, by their pictureHash and name, that are one image asking for different answers
// (as the quiz compares answers): one line of names for each such image, in the order given.
std::vector<std::string>
lookalikeGroups(std::vector<std::pair<std::uint64_t, std::string>> pictures);

} // namespace quorvals
