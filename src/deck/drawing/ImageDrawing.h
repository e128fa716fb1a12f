#pragma once

#include "drawing/Drawing.h"

#include <QByteArray>
#include <string>

namespace quorvals {

// Draws an image scaled into the picture box, or says why it cannot: any format Qt reads, SVG
// drawn at the size it is shown, bitmaps by the quiz's own decoder.
Drawing drawImageBytes(const QByteArray& bytes);
Drawing drawImageFile(const std::string& path);

} // namespace quorvals
