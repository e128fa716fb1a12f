#include "drawing/ImageDrawing.h"

#include "BmpDecoder.h"
#include "drawing/CardPainter.h"
#include "drawing/QtMessages.h"
#include "input/InputFile.h"
#include "PictureLoader.h"
#include "PictureRules.h"
#include "QuizError.h"

#include <functional>
#include <limits>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <stdexcept>

namespace quorvals {
namespace {

// More pixels than any camera takes is taken for a file that lies about its size.
constexpr qint64 kMaxImagePixels = 200'000'000;

// Draws what the reader reads; `bitmap` decodes a BMP by the quiz's own rules instead of Qt's.
// The reader's format is the one its content shows, whatever the file is called.
Drawing drawFromReader(QImageReader& reader, const std::function<Drawing()>& bitmap,
                       QSize* decodedSize) {
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxImagePixels)
        return "cannot read the image: it claims " + std::to_string(size.width()) + " x " +
               std::to_string(size.height()) + " pixels, more than the " +
               std::to_string(kMaxImagePixels / 1000000) + " million any camera takes";
    const bool larger = size.width() > kPictureWidth || size.height() > kPictureHeight;
    if (format == "svg" || format == "svgz") {
        // Vector pictures are drawn at the size they are shown, so they stay sharp.
        const QSize shown = size.scaled(kPictureWidth, kPictureHeight, Qt::KeepAspectRatio);
        if (!shown.isEmpty())
            reader.setScaledSize(shown);
    } else if (format == "bmp") {
        // Qt's reader leaves the rows of a bitmap cut short undefined; the quiz's own decoder
        // refuses such a file. It has no limit of its own, so Qt's is kept.
        const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
        if (qint64(size.width()) * size.height() * 4 > limit)
            return "cannot read the image: at " + std::to_string(size.width()) + " x " +
                   std::to_string(size.height()) + " it is larger than " +
                   std::to_string(QImageReader::allocationLimit()) + " MB";
        return bitmap();
    } else if (format == "jpeg" &&
               (size.width() > 2 * kPictureWidth || size.height() > 2 * kPictureHeight)) {
        // A photo is decoded at a fraction of its size (JPEG's scaled decoding), which is quick
        // and small; twice the box leaves the final scaling smooth.
        reader.setScaledSize(
            size.scaled(2 * kPictureWidth, 2 * kPictureHeight, Qt::KeepAspectRatioByExpanding));
    } else if (larger && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // Other readers that scale (PNG's among them) mostly decode whole and scale after: asked
        // for the size shown, they scale once, and the fitting below has nothing left to do.
        reader.setScaledSize(size.scaled(kPictureWidth, kPictureHeight, Qt::KeepAspectRatio));
    }
    const QImage image = reader.read();
    if (image.isNull())
        return "cannot read the image: " + reader.errorString().toStdString();
    if (decodedSize)
        *decodedSize = image.size();
    return CardPainter::fitPicture(image);
}

} // namespace

Drawing drawImageFile(const std::string& path, QSize* decodedSize) {
    const QtMessagesConcern concern(path);
    std::unique_ptr<QFile> file;
    try {
        file = openInput(path);
    } catch (const std::runtime_error& error) {
        return std::string("cannot read the image: ") + error.what();
    }
    try {
        // Metafiles are drawn by the quiz's own renderer, at the size they are shown.
        const QImage metafile = loadMetafileToFit(path, QSize(kPictureWidth, kPictureHeight));
        if (!metafile.isNull())
            return CardPainter::fitPicture(metafile);
    } catch (const QuizError& error) {
        return std::string("cannot read the image: ") + error.what();
    }
    // The content says what the file is; the name serves only formats without a mark of their
    // own. A reader given the name's format reports that name ("jpg"), not what it found.
    QByteArray format = QImageReader::imageFormat(file.get());
    if (format.isEmpty())
        format = QFileInfo(textOfName(path)).suffix().toLower().toLatin1();
    QImageReader reader(file.get(), format);
    reader.setDecideFormatFromContent(true);
    return drawFromReader(
        reader,
        [&]() -> Drawing {
            try {
                return CardPainter::fitPicture(loadBitmapFile(path));
            } catch (const QuizError& error) {
                return std::string("cannot read the image: ") + error.what();
            }
        },
        decodedSize);
}

Drawing drawImageBytes(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return drawFromReader(
        reader,
        [&]() -> Drawing {
            constexpr int kWhole = std::numeric_limits<int>::max();
            const std::optional<DecodedPicture> decoded =
                decodeBmp(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                    std::size_t(bytes.size())),
                          TopLeft{kWhole, kWhole});
            if (!decoded)
                return std::string("cannot read the image: Bitmap image is not valid");
            return CardPainter::fitPicture(
                QImage(reinterpret_cast<const uchar*>(decoded->pixels.data()), decoded->width,
                       decoded->height, qsizetype(decoded->width) * 4, QImage::Format_ARGB32));
        },
        nullptr);
}

DrawJob mediaDrawJob(const QString& name, const std::function<QByteArray()>& read,
                     std::size_t* held) {
    try {
        QByteArray bytes = read();
        if (held)
            *held = std::size_t(bytes.size());
        return [bytes = std::move(bytes), name] {
            Drawing drawing = drawImageBytes(bytes);
            if (auto* reason = std::get_if<std::string>(&drawing))
                *reason = "the image \"" + name.toStdString() + "\": " + *reason;
            return drawing;
        };
    } catch (const std::runtime_error& error) {
        return [reason = std::string(error.what())] { return Drawing(reason); };
    }
}

} // namespace quorvals
