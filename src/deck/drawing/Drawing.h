#pragma once

#include <functional>
#include <QImage>
#include <string>
#include <variant>

namespace quorvals {

// A drawn picture, or the reason it cannot be drawn.
using Drawing = std::variant<QImage, std::string>;
// Draws one picture; it may run on any thread, so it holds what it needs by value.
using DrawJob = std::function<Drawing()>;

// Whether every pixel is the white background: nothing to see.
bool isBlankPicture(const QImage& picture);

} // namespace quorvals
