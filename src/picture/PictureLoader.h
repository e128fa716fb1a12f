#pragma once

#include <QImage>
#include <QSize>
#include <string>

namespace quorvals {

// Loads the top-left corner of a picture file, at most shown in size, by the file's ending,
// ignoring case: "bmp" bitmaps, "ico" icons. Of a bitmap only what that corner needs is read
// and decoded, so a huge file costs no more than a small one. The result is always 32-bit, so
// drawing it never reads outside what the file defined. Throws QuizError:
// "Cannot open file "<path>". <reason>", "Bitmap image is not valid", or
// "Unknown picture file extension (.<ending>)".
QImage loadPictureFile(const std::string& path, QSize shown);

} // namespace quorvals
