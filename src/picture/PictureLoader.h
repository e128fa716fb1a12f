#pragma once

#include <QImage>
#include <string>

namespace quorvals {

// Loads a picture file by its ending, ignoring case: "bmp" bitmaps, "ico" icons. The result is
// always 32-bit, so drawing it never reads outside what the file defined. Throws QuizError:
// "Cannot open file "<path>". <reason>", "Bitmap image is not valid", or
// "Unknown picture file extension (.<ending>)".
QImage loadPictureFile(const std::string& path);

} // namespace quorvals
