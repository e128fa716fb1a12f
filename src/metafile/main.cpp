// quorvals-metafile KIND FIT WIDTH HEIGHT < FILE: draws the metafile on its standard input
// ("wmf" or "emf") as the quiz shows it ("corner") or as the deck tool fits it ("whole") into
// WIDTH x HEIGHT, and writes the pixels on its standard output (MetafileHelper.h). Run by the
// quiz and the deck tool, never by hand; exits 1 for a file that is not a valid metafile.
#include "Metafile.h"
#include "MetafileHelper.h"
#include "QuizError.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <QGuiApplication>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

bool sideOf(std::string_view text, int& side) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    return error == std::errc() && end == text.data() + text.size() && side > 0 &&
           side <= quorvals::kMetafileMaxAskedSide;
}

bool readAll(int fd, std::vector<std::uint8_t>& bytes, std::size_t most) {
    bytes.resize(most + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    bytes.resize(got);
    return got <= most;
}

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

} // namespace

int main(int argc, char** argv) {
    using namespace quorvals;
    limitThisMetafileHelper();
    int width = 0, height = 0;
    if (argc != 5 || !sideOf(argv[3], width) || !sideOf(argv[4], height))
        return 2;
    const std::string_view kindName = argv[1], fitName = argv[2];
    if ((kindName != "wmf" && kindName != "emf") || (fitName != "corner" && fitName != "whole"))
        return 2;
    std::vector<std::uint8_t> bytes;
    if (!readAll(STDIN_FILENO, bytes, Metafile::kMaxFileBytes))
        return 1;
    // Text in an enhanced metafile is drawn with Qt's fonts, which need an application; libwmf
    // draws its own, and starting one would take longer than drawing.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int applicationArgc = 1;
    std::optional<QGuiApplication> application;
    if (kindName == "emf")
        application.emplace(applicationArgc, argv);
    const QSize size(width, height);
    QImage image;
    try {
        const Metafile metafile(kindName == "wmf" ? MetafileKind::Windows : MetafileKind::Enhanced,
                                bytes);
        image = fitName == "corner"
                    ? metafile.drawCorner(size)
                    : metafile.drawScaled(metafile.naturalSize().scaled(size, Qt::KeepAspectRatio));
    } catch (const QuizError&) {
        return 1;
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || image.width() > width || image.height() > height)
        return 1;
    std::vector<std::uint8_t> out(kMetafilePipeTag, kMetafilePipeTag + sizeof kMetafilePipeTag);
    put32(out, std::uint32_t(image.width()));
    put32(out, std::uint32_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = image.constScanLine(y);
        out.insert(out.end(), row, row + std::size_t(image.width()) * 4);
    }
    return writeAll(STDOUT_FILENO, out.data(), out.size()) ? 0 : 1;
}
