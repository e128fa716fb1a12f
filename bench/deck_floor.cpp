// The floor of a quorvals-deck command: the same job done with nothing else. It reads the same
// input whole (decompressing what is compressed, every entry of a zip), then draws the listed
// pictures with the painter settings of the deck tool (the same font as large as fits, images
// scaled to fit, JPEG decoded at a reduced size), encodes the same 24-bit bitmaps, writes each
// file once and flushes the file system once, on as many threads as the tool draws on.
// Usage: deck_floor [--read-first] JOBS FOLDER FONT [INPUT...]
//   --read-first: the input is read while Qt starts, as the tool reads a ready deck's data; else
//   after, as the tool reads a list or a package.
//   JOBS: a line a picture, KIND<TAB>WHAT<TAB>FILE NAME; KIND t draws the text WHAT, f the image
//   file WHAT, e the zip entry WHAT of the last INPUT.

#include "BmpEncoder.h"

#include <algorithm>
#include <atomic>
#include <bzlib.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zip.h>
#include <zlib.h>
#include <zstd.h>

namespace {

constexpr int kWidth = 97;
constexpr int kHeight = 89;
constexpr int kMargin = 3;
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "deck_floor: %s\n", what.c_str());
    std::exit(1);
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What decompressing leaves, so that none of it is optimised away.
std::atomic<unsigned long> gChecksum = 0;

void decompressBzip2(const std::string& bytes) {
    bz_stream stream{};
    BZ2_bzDecompressInit(&stream, 0, 0);
    std::vector<char> out(1 << 20);
    stream.next_in = const_cast<char*>(bytes.data());
    stream.avail_in = unsigned(bytes.size());
    int status = BZ_OK;
    while (status == BZ_OK) {
        stream.next_out = out.data();
        stream.avail_out = unsigned(out.size());
        status = BZ2_bzDecompress(&stream);
        gChecksum += std::size_t(out.size() - stream.avail_out) + std::size_t(out[0] & 1);
        // A file of several streams, as pbzip2 makes them.
        if (status == BZ_STREAM_END && stream.avail_in > 0) {
            BZ2_bzDecompressEnd(&stream);
            char* next = stream.next_in;
            const unsigned left = stream.avail_in;
            stream = bz_stream{};
            BZ2_bzDecompressInit(&stream, 0, 0);
            stream.next_in = next;
            stream.avail_in = left;
            status = BZ_OK;
        }
    }
    BZ2_bzDecompressEnd(&stream);
}

void decompressGzip(const std::string& bytes) {
    z_stream stream{};
    inflateInit2(&stream, 16 + MAX_WBITS);
    std::vector<unsigned char> out(1 << 20);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        status = inflate(&stream, Z_NO_FLUSH);
        gChecksum += std::size_t(out.size() - stream.avail_out) + out[0];
    }
    inflateEnd(&stream);
}

// One entry of a zip, decompressed again where it is zstd (the newest Anki form).
std::string zipEntry(zip_t* archive, zip_int64_t index) {
    zip_stat_t stat;
    zip_stat_index(archive, zip_uint64_t(index), 0, &stat);
    std::string buffer(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file || zip_fread(file, buffer.data(), stat.size) != zip_int64_t(stat.size))
        fail(std::string("cannot read the entry ") + stat.name);
    zip_fclose(file);
    if (buffer.size() >= 4 && buffer.compare(0, 4, "\x28\xB5\x2F\xFD") == 0) {
        std::string plain(ZSTD_getFrameContentSize(buffer.data(), buffer.size()), '\0');
        plain.resize(ZSTD_decompress(plain.data(), plain.size(), buffer.data(), buffer.size()));
        buffer.swap(plain);
    }
    return buffer;
}

// The whole input read, as the tool must: a list or a database whole, and of a package the
// entries that are no pictures (the collection, the media list); the pictures' entries are read
// as they are drawn.
void readInput(const std::string& path, bool picturesLater) {
    char magic[4] = {};
    std::ifstream(path, std::ios::binary).read(magic, sizeof magic);
    if (std::string_view(magic, 4) == "PK\x03\x04") {
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
        if (!archive)
            fail("cannot open " + path);
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
            const std::string name = zip_get_name(archive, zip_uint64_t(i), 0);
            if (!picturesLater || name.find_first_not_of("0123456789") != std::string::npos)
                gChecksum += zipEntry(archive, i).size();
        }
        zip_discard(archive);
        return;
    }
    const std::string bytes = readWhole(path);
    if (bytes.compare(0, 3, "BZh") == 0)
        return decompressBzip2(bytes);
    if (bytes.compare(0, 2, "\x1F\x8B") == 0)
        return decompressGzip(bytes);
    gChecksum += std::size_t(std::count(bytes.begin(), bytes.end(), '\n'));
}

struct Job {
    char kind;
    std::string what;
    std::string name;
};

QImage blank() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// `lastSingle`: the size the last single character took, tried first on the next.
QImage drawText(const QString& family, const QString& text, int& lastSingle) {
    QFont font(family);
    font.setStyleStrategy(QFont::NoFontMerging);
    const QRectF area(kMargin, kMargin, kWidth - 2 * kMargin, kHeight - 2 * kMargin);
    const auto fits = [&](int size) {
        font.setPixelSize(size);
        const QRectF needed = QFontMetricsF(font).boundingRect(area, kTextFlags, text);
        return needed.width() <= area.width() && needed.height() <= area.height();
    };
    const bool single = text.toUcs4().size() == 1;
    int low = 7, high = 80;
    if (single && lastSingle > 0 && fits(lastSingle))
        low = high = lastSingle;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    if (single)
        lastSingle = low;
    font.setPixelSize(std::max(low, 8));
    QImage image = blank();
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(0x20, 0x20, 0x60));
    painter.drawText(area, kTextFlags, text);
    painter.end();
    return image;
}

QImage fit(QImageReader& reader) {
    const QSize size = reader.size();
    if (reader.format() == "jpeg" && (size.width() > 2 * kWidth || size.height() > 2 * kHeight))
        reader.setScaledSize(size.scaled(2 * kWidth, 2 * kHeight, Qt::KeepAspectRatioByExpanding));
    const QImage read = reader.read();
    if (read.isNull())
        fail("an image does not decode");
    const QImage scaled =
        read.scaled(kWidth, kHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage image = blank();
    QPainter painter(&image);
    painter.drawImage((kWidth - scaled.width()) / 2, (kHeight - scaled.height()) / 2, scaled);
    painter.end();
    return image;
}

void write(int folder, const std::string& name, const QImage& image) {
    const std::string bytes =
        quorvals::encodeBmp(image.width(), image.height(),
                            std::span(reinterpret_cast<const std::uint32_t*>(image.constBits()),
                                      std::size_t(image.width()) * std::size_t(image.height())));
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        fail("cannot write " + name);
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    const bool readFirst = argc > 1 && std::string_view(argv[1]) == "--read-first";
    if (readFirst) {
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s [--read-first] JOBS FOLDER FONT [INPUT...]\n", argv[0]);
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const QString family = QString::fromUtf8(argv[3]);
    std::vector<Job> jobs;
    {
        std::ifstream in(argv[1]);
        for (std::string line; std::getline(in, line);) {
            const std::size_t first = line.find('\t');
            const std::size_t second = line.find('\t', first + 1);
            if (first != 1 || second == std::string::npos)
                fail("a job is not KIND<TAB>WHAT<TAB>NAME: " + line);
            jobs.push_back({line[0], line.substr(2, second - 2), line.substr(second + 1)});
        }
    }
    const bool entries =
        std::any_of(jobs.begin(), jobs.end(), [](const Job& job) { return job.kind == 'e'; });
    // Each input on a thread of its own.
    const std::string package = argc > 4 ? argv[argc - 1] : "";
    std::optional<QGuiApplication> application;
    if (!readFirst)
        application.emplace(argc, argv);
    std::vector<std::thread> readers;
    for (int i = 4; i < argc; ++i)
        readers.emplace_back([path = std::string(argv[i]), entries] { readInput(path, entries); });
    if (readFirst)
        application.emplace(argc, argv);
    for (std::thread& reader : readers)
        reader.join();
    ::mkdir(argv[2], 0755);
    const int folder = ::open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        fail(std::string("cannot open ") + argv[2]);

    // As many as the tool draws on.
    const unsigned threads = std::min(std::max(2u, std::thread::hardware_concurrency()), 3u);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            zip_t* archive = nullptr;
            int lastSingle = 0;
            if (entries) {
                int error = 0;
                archive = zip_open(package.c_str(), ZIP_RDONLY, &error);
            }
            for (std::size_t j = t; j < jobs.size(); j += threads) {
                const Job& job = jobs[j];
                QImage image;
                if (job.kind == 't') {
                    image = drawText(family, QString::fromStdString(job.what), lastSingle);
                } else if (job.kind == 'f') {
                    QFile file(QString::fromStdString(job.what));
                    file.open(QIODevice::ReadOnly);
                    QImageReader reader(&file);
                    image = fit(reader);
                } else {
                    const zip_int64_t index = zip_name_locate(archive, job.what.c_str(), 0);
                    const std::string bytes = zipEntry(archive, index);
                    QByteArray data =
                        QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
                    QBuffer buffer(&data);
                    buffer.open(QIODevice::ReadOnly);
                    QImageReader reader(&buffer);
                    image = fit(reader);
                }
                write(folder, job.name, image);
            }
            if (archive)
                zip_discard(archive);
        });
    for (std::thread& worker : workers)
        worker.join();
    ::syncfs(folder);
    ::close(folder);
    return gChecksum.load() == 1 ? 3 : 0;
}
