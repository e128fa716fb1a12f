/*
 * Picks a decoder by the lower-cased ending of a file name and returns the picture as a 32-bit
 * ARGB image. Each load opens the file as a PictureFile, which is non-blocking, refuses anything
 * but a regular file and lives only for that one call. The bitmap decoder reads from it through
 * positioned reads, while the icon reader and the metafile helper are handed its descriptor. The
 * public functions differ in the folder descriptor used (AT_FDCWD or an open folder's), in the
 * size shown and in how a metafile is fitted. Failures surface as QuizError carrying the message
 * of the format being loaded.
 */
#include "PictureLoader.h"

#include "BmpDecoder.h"
#include "MetafileHelper.h"
#include "QuizError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <optional>
#include <QFile>
#include <QImageReader>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvals {
namespace {

constexpr const char* kBitmapNotValid = "Bitmap image is not valid";
constexpr const char* kIconNotValid = "Icon image is not valid";
constexpr const char* kMetafileNotValid = "Metafile is not valid";

[[noreturn]] void notValid(const char* message = kBitmapNotValid) {
    throw QuizError(message);
}

// Text after the last dot, or empty when there is no dot or the last dot lies in a folder part:
// "pic.BMP" gives "BMP", "a.b/c" gives "".
std::string endingOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

// A picture file, open for the moment of one load.
class PictureFile final : public BmpSource {
public:
    // The file at name, relative to the folder descriptor (AT_FDCWD for the working directory).
    // What is not a regular file is not a valid picture of the format whose message is given.
    PictureFile(int folderFd, const std::string& name, const std::string& pathForMessages,
                const char* notValidMessage = kBitmapNotValid) {
        // Non-blocking, so that a FIFO named like a picture cannot freeze the window.
        FFd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // errno is read right away, before any other call can change it.
        if (FFd < 0)
            throw QuizError("Cannot open file \"" + pathForMessages + "\". " +
                            std::strerror(errno));
        struct stat status {};
        // A failed fstat or a directory, FIFO or device closes the descriptor here, because a
        // constructor that throws never runs the destructor.
        if (::fstat(FFd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(FFd);
            notValid(notValidMessage);
        }
        FSize = static_cast<std::uint64_t>(status.st_size);
    }
    ~PictureFile() override { ::close(FFd); }
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    int descriptor() const { return FFd; }
    std::uint64_t size() const override { return FSize; }
    // pread may return fewer bytes than asked, so the loop advances both offset and buffer by what
    // arrived. EINTR is retried, and an early end of file (a file that shrank) gives false.
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
        std::size_t filled = 0;
        while (filled < out.size()) {
            const ssize_t got = ::pread(FFd, out.data() + filled, out.size() - filled,
                                        static_cast<off_t>(offset + filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            filled += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int FFd = -1;
    std::uint64_t FSize = 0;
};

QImage fromBitmap(const PictureFile& file, QSize shown) {
    std::optional<DecodedPicture> decoded = decodeBmp(file, {shown.width(), shown.height()});
    if (!decoded)
        notValid();
    // The image takes the decoded pixels over instead of copying them.
    auto* pixels = new std::vector<std::uint32_t>(std::move(decoded->pixels));
    // The cleanup function deletes the vector once no image shares the buffer. The stride is width
    // times 4, one uint32 per pixel, computed as qsizetype so a wide row does not overflow int.
    return QImage(
        reinterpret_cast<uchar*>(pixels->data()), decoded->width, decoded->height,
        qsizetype(decoded->width) * 4, QImage::Format_ARGB32,
        [](void* owned) { delete static_cast<std::vector<std::uint32_t>*>(owned); }, pixels);
}

QImage fromIcon(const PictureFile& file, QSize shown) {
    // The icon reader reads the directory and the one image it picks, not the whole file.
    QFile device;
    // DontCloseHandle leaves closing to PictureFile's destructor, so the descriptor is closed
    // exactly once.
    if (!device.open(file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        notValid(kIconNotValid);
    QImageReader reader(&device, "ico");
    const QImage image = reader.read();
    if (image.isNull())
        notValid(kIconNotValid);
    // Intersecting with the image's own rect keeps the crop inside it, so a shown size larger than
    // the icon yields the whole icon.
    return image.copy(image.rect().intersected(QRect(QPoint(0, 0), shown)))
        .convertToFormat(QImage::Format_ARGB32);
}

const char* metafileKindOf(const std::string& ending) {
    if (ending == "wmf")
        return "wmf";
    if (ending == "emf")
        return "emf";
    return nullptr;
}

QImage loadPicture(int folderFd, const std::string& name, const std::string& path, QSize shown,
                   const std::function<void()>& whileDrawing) {
    // Lower-cased so that "PIC.BMP" and "pic.bmp" take the same branch.
    const std::string ending = QString::fromStdString(endingOf(name)).toLower().toStdString();
    if (ending == "bmp")
        return fromBitmap(PictureFile(folderFd, name, path), shown);
    if (ending == "ico")
        return fromIcon(PictureFile(folderFd, name, path, kIconNotValid), shown);
    if (const char* kind = metafileKindOf(ending))
        return drawMetafileInHelper(
            PictureFile(folderFd, name, path, kMetafileNotValid).descriptor(), kind,
            MetafileFit::Corner, shown, whileDrawing);
    // The message shows the ending as written, not lower-cased.
    throw QuizError("Unknown picture file extension (." + endingOf(name) + ")");
}

} // namespace

QImage loadPictureFile(const std::string& path, QSize shown) {
    return loadPicture(AT_FDCWD, path, path, shown, {});
}

QImage loadMetafileToFit(const std::string& path, QSize box) {
    const char* kind =
        metafileKindOf(QString::fromStdString(endingOf(path)).toLower().toStdString());
    // Other names give a null image rather than a throw.
    if (!kind)
        return {};
    return drawMetafileInHelper(PictureFile(AT_FDCWD, path, path, kMetafileNotValid).descriptor(),
                                kind, MetafileFit::Whole, box);
}

QImage loadBitmapFile(const std::string& path) {
    // The largest int as the shown size, so the corner crop never narrows the bitmap.
    constexpr int kWhole = std::numeric_limits<int>::max();
    return fromBitmap(PictureFile(AT_FDCWD, path, path), QSize(kWhole, kWhole));
}

QImage loadPictureFile(const Folder& folder, const std::string& name, QSize shown,
                       const std::function<void()>& whileDrawing) {
    // A folder that failed to open is reported with the error it kept from that attempt.
    if (folder.fd() < 0)
        throw QuizError("Cannot open file \"" + folder.pathOf(name) + "\". " +
                        std::strerror(folder.openError()));
    return loadPicture(folder.fd(), name, folder.pathOf(name), shown, whileDrawing);
}

} // namespace quorvals
