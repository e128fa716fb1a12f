#include "PictureLoader.h"

#include "BmpDecoder.h"
#include "QuizError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QBuffer>
#include <QImageReader>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvals {
namespace {

// Far beyond any picture the decoder accepts; a larger file is not read into memory at all.
constexpr off_t kMaxFileSize = off_t{256} << 20;

[[noreturn]] void notValid() {
    throw QuizError("Bitmap image is not valid");
}

std::string endingOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

QByteArray readWholeFile(const std::string& path) {
    // Non-blocking, so that a FIFO named like a picture cannot freeze the window.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw QuizError("Cannot open file \"" + path + "\". " + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMaxFileSize) {
        ::close(fd);
        notValid();
    }
    QByteArray bytes(static_cast<qsizetype>(status.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got =
            ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += got;
    }
    ::close(fd);
    bytes.truncate(filled);
    return bytes;
}

QImage fromBitmap(const QByteArray& bytes) {
    std::optional<DecodedPicture> decoded =
        decodeBmp(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            static_cast<std::size_t>(bytes.size())));
    if (!decoded)
        notValid();
    // The image takes the decoded pixels over instead of copying them.
    auto* pixels = new std::vector<std::uint32_t>(std::move(decoded->pixels));
    return QImage(
        reinterpret_cast<uchar*>(pixels->data()), decoded->width, decoded->height,
        qsizetype(decoded->width) * 4, QImage::Format_ARGB32,
        [](void* owned) { delete static_cast<std::vector<std::uint32_t>*>(owned); }, pixels);
}

QImage fromIcon(QByteArray bytes) {
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "ico");
    QImage image = reader.read();
    if (image.isNull())
        notValid();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

QImage loadPictureFile(const std::string& path) {
    const std::string ending = QString::fromStdString(endingOf(path)).toLower().toStdString();
    if (ending != "bmp" && ending != "ico")
        throw QuizError("Unknown picture file extension (." + endingOf(path) + ")");
    const QByteArray bytes = readWholeFile(path);
    return ending == "bmp" ? fromBitmap(bytes) : fromIcon(bytes);
}

} // namespace quorvals
