#pragma once

#include "drawing/Drawing.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <string>

namespace quorvals {

// Draws an image scaled into the picture box, or says why it cannot: any format Qt reads, SVG
// drawn at the size it is shown, bitmaps by the quiz's own decoder. A file is judged by its
// content, whatever its name; `decodedSize`, when given, gets the size it was decoded at, before
// it was fitted (a large JPEG is decoded at a fraction of its size).
Drawing drawImageBytes(const QByteArray& bytes);
Drawing drawImageFile(const std::string& path, QSize* decodedSize = nullptr);

// A job drawing an image of an archive's media: `read` runs at once, on the caller's thread,
// which reads the archive, and the decoding runs with the job. What fails names the image.
// `held`, when given, is set to the bytes the job holds.
DrawJob mediaDrawJob(const QString& name, const std::function<QByteArray()>& read,
                     std::size_t* held = nullptr);

} // namespace quorvals
