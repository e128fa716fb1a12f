// Measures quorvals-deck anki against its floor: unpacking the same entries of the package,
// decoding the same images with Qt, and writing the same bitmaps as new files with one flush,
// as the command does. One package of image notes (each its own PNG), one of text notes. The
// samples are taken in turns, so outside load falls on all of them; the command's peak memory
// is set beside the package's largest entry.
// Usage: anki_bench QUORVALS_DECK [NOTES] [RUNS]   (10000 notes, 3 runs; in $TMPDIR or /tmp)

#include "BenchSupport.h"
#include "PackageMaker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zip.h>
#include <zstd.h>

namespace {

using quorvals::test::PackageMaker;
using namespace quorvals::bench;

struct File {
    std::string name;
    std::string bytes;
};

std::vector<File> readFolder(const std::string& folder) {
    std::vector<File> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files.push_back({entry.path().filename().string(),
                         {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    }
    return files;
}

// The floor: every entry read out of the zip and decompressed, the images among them decoded, the
// bitmaps the command made written anew.
void floorRun(const std::string& package, bool images, const std::string& folder,
              const std::vector<File>& files) {
    int error = 0;
    zip_t* archive = zip_open(package.c_str(), ZIP_RDONLY, &error);
    std::string buffer;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        buffer.resize(stat.size);
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(file, buffer.data(), stat.size);
        zip_fclose(file);
        // The newest form compresses the collection and each media file again.
        if (buffer.size() >= 4 && buffer.compare(0, 4, "\x28\xB5\x2F\xFD") == 0) {
            std::string plain(ZSTD_getFrameContentSize(buffer.data(), buffer.size()), '\0');
            plain.resize(ZSTD_decompress(plain.data(), plain.size(), buffer.data(), buffer.size()));
            buffer.swap(plain);
        }
        const std::string name = stat.name;
        if (images && name.find_first_not_of("0123456789") == std::string::npos &&
            QImage::fromData(reinterpret_cast<const uchar*>(buffer.data()), int(buffer.size()))
                .isNull()) {
            std::fprintf(stderr, "entry %s does not decode\n", stat.name);
            std::exit(1);
        }
    }
    zip_discard(archive);
    std::filesystem::create_directory(folder);
    for (const File& file : files) {
        const int fd = ::open((folder + "/" + file.name).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, file.bytes.data(), file.bytes.size()) !=
                          static_cast<ssize_t>(file.bytes.size())) {
            std::perror(file.name.c_str());
            std::exit(1);
        }
        ::close(fd);
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ::syncfs(fd);
    ::close(fd);
}

// A photo-like PNG of its own for each note: gradients that differ from note to note.
QByteArray pngFor(int note) {
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] =
                qRgb((x + note) & 0xFF, (y * 3 + note / 7) & 0xFF, ((x ^ y) + note / 50) & 0xFF);
    }
    QPainter(&image).drawText(20, 40, QString::number(note));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The floor, timed in a child that holds the bitmaps: the bench itself stays small, for a
// command it starts is charged the bench's own peak memory besides its own.
double floorInChild(const std::string& package, bool images, const std::string& made,
                    const std::string& floor, std::size_t& count) {
    int results[2];
    if (::pipe(results) != 0)
        std::exit(1);
    const pid_t child = ::fork();
    if (child == 0) {
        const std::vector<File> files = readFolder(made);
        ::sync();
        const auto start = Clock::now();
        floorRun(package, images, floor, files);
        const double took[2] = {millisecondsSince(start), double(files.size())};
        if (::write(results[1], took, sizeof took) != sizeof took)
            ::_exit(1);
        ::_exit(0);
    }
    double took[2] = {};
    int status = 0;
    if (child < 0 || ::read(results[0], took, sizeof took) != sizeof took ||
        ::waitpid(child, &status, 0) != child) {
        std::fprintf(stderr, "the floor failed\n");
        std::exit(1);
    }
    ::close(results[0]);
    ::close(results[1]);
    count = std::size_t(took[1]);
    return took[0];
}

std::uint64_t largestEntry(const std::string& package) {
    int error = 0;
    zip_t* archive = zip_open(package.c_str(), ZIP_RDONLY, &error);
    std::uint64_t largest = 0;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        largest = std::max<std::uint64_t>(largest, stat.size);
    }
    zip_discard(archive);
    return largest;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s QUORVALS_DECK [NOTES] [RUNS]\n", argv[0]);
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string deck = argv[1];
    const int notes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    std::string pattern = (std::filesystem::temp_directory_path() / "anki-bench-XXXXXX").string();
    const std::string root = ::mkdtemp(pattern.data());

    const std::string imagePackage = root + "/images.apkg";
    const std::string textPackage = root + "/text.apkg";
    // Made by a child of its own: a command started from a process that once held every image
    // would be charged that process's peak memory as its own.
    if (const pid_t maker = ::fork(); maker == 0) {
        PackageMaker imageNotes, textNotes;
        const int basic = imageNotes.basic();
        const int textBasic = textNotes.basic();
        for (int i = 1; i <= notes; ++i) {
            const QString name = QStringLiteral("photo %1.png").arg(i);
            imageNotes.addNote(basic, 1,
                               {"<img src=\"" + name + "\">", QStringLiteral("photo %1").arg(i)});
            imageNotes.addMedia(name, pngFor(i));
            textNotes.addNote(
                textBasic, 1,
                {QStringLiteral("word %1").arg(i), QStringLiteral("answer %1").arg(i)});
        }
        imageNotes.write(imagePackage, PackageMaker::Form::Anki21b);
        textNotes.write(textPackage, PackageMaker::Form::Anki21b);
        std::fflush(nullptr);
        ::_exit(0);
    } else {
        int status = 0;
        if (maker < 0 || ::waitpid(maker, &status, 0) != maker || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "making the packages failed\n");
            return 1;
        }
    }

    std::printf(
        "anki packages of %d notes, collection.anki21b (median of %d)   ms   ratio  target\n",
        notes, runs);
    for (const bool images : {true, false}) {
        const std::string& package = images ? imagePackage : textPackage;
        const std::string made = root + "/made";
        const std::string floor = root + "/floor";
        std::vector<double> tool, floorTimes;
        long peak = 0;
        std::size_t files = 0;
        for (int i = 0; i < runs; ++i) {
            std::filesystem::remove_all(made);
            std::filesystem::remove_all(floor);
            ::sync();
            auto start = Clock::now();
            peak = std::max(peak, run({deck, "anki", "--quiet", package, made}));
            tool.push_back(millisecondsSince(start));
            floorTimes.push_back(floorInChild(package, images, made, floor, files));
        }
        const double whole = median(tool);
        const double floorTime = median(floorTimes);
        const double target = images ? 1.5 : 3.0;
        std::printf("%-58s %8.1f %7.2f %7.2f\n",
                    images ? "quorvals-deck anki, image notes" : "quorvals-deck anki, text notes",
                    whole, whole / floorTime, target);
        std::printf("%-58s %8.1f\n",
                    images ? "  floor: unpack, decode the PNGs, write the bitmaps"
                           : "  floor: unpack, write the bitmaps",
                    floorTime);
        std::printf("  %zu pictures; package %.1f MB, largest entry %.1f MB, peak memory %.1f MB\n",
                    files, std::filesystem::file_size(package) / 1e6, largestEntry(package) / 1e6,
                    peak / 1e3);
    }
    rusage own{};
    ::getrusage(RUSAGE_SELF, &own);
    std::printf("  (a peak may include up to the bench's own %.1f MB)\n", own.ru_maxrss / 1e3);
    std::filesystem::remove_all(root);
    return 0;
}
