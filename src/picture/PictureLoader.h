#pragma once

#include "Folder.h"
#include "PictureRules.h"

#include <functional>
#include <QImage>
#include <QSize>
#include <string>

namespace quorvals {

// Loads the top-left corner of a picture file, at most shown in size, by the file's ending,
// ignoring case: "bmp" bitmaps, "ico" icons, "wmf" and "emf" metafiles (drawn by the helper
// program in a child process, see MetafileHelper). Of a bitmap only what that corner needs is
// read and decoded, so a huge file costs no more than a small one. The result is always 32-bit, so
// drawing it never reads outside what the file defined. Throws QuizError: "Cannot open file
// "<path>". <reason>", "Bitmap image is not valid", "Icon image is not valid", "Metafile is not
// valid", or "Unknown picture file extension (.<ending>)".
QImage loadPictureFile(const std::string& path, QSize shown);
// The same for the file of that name in an open folder, reached through the folder's descriptor
// so that it is that folder's file whatever the folder is called now; messages give its full path.
// While a metafile is drawn, whileDrawing (if any) is called every few milliseconds.
QImage loadPictureFile(const Folder& folder, const std::string& name, QSize shown,
                       const std::function<void()>& whileDrawing = {});
// A file named as a metafile (".wmf" or ".emf", in any case) drawn whole by the quiz's renderer,
// scaled to fit the box with its shape kept; a null image for any other name. Throws QuizError as
// loadPictureFile does.
QImage loadMetafileToFit(const std::string& path, QSize box);
// The whole of a bitmap file, whatever its name ends with, by the same rules: a file the quiz
// could not show gives the same QuizError.
QImage loadBitmapFile(const std::string& path);

} // namespace quorvals
