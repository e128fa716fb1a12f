// Every quorvals-deck command that makes pictures against its floor (deck_floor): the same input
// read, the same pictures drawn with the same painter settings, the same bitmaps written once
// each with one flush, on as many threads. The tool and the floor run in turns, each as a child of
// its own, so that outside load falls on both; the peak memory of each is its own, from wait4.
// Usage: floor_bench QUORVALS_DECK DECK_FLOOR [LINES] [RUNS] [ROW...]
//   LINES: the words list's lines and the text package's notes, comma-separated sizes
//   (1000,10000,100000); RUNS: samples of each (3); ROW: words, pictures, anki-text,
//   anki-images, chinese, japanese (all). In $TMPDIR or /tmp, flushed between samples (syncfs
//   of that file system only); each row prints medians and min-max. With FLOOR_BENCH_OLD naming
//   another build of quorvals-deck, that build runs in the same turns, and its figures follow.

#include "BenchSupport.h"
#include "PackageMaker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace quorvals::bench;
using quorvals::test::PackageMaker;

// Given to the tool as --font and to deck_floor as FONT for every row but chinese and japanese,
// which get kCjkFont.
const std::string kFont = "DejaVu Sans";
constexpr const char* kCjkFont = "WenQuanYi Zen Hei";

// Runs `make` in a child, so that nothing it held is charged to the commands started later.
void inChild(const std::function<void()>& make) {
    // The child runs make, flushes stdio and leaves with _exit; an exception in make ends it
    // abnormally, and the parent then stops the whole bench.
    const pid_t child = ::fork();
    if (child == 0) {
        make();
        std::fflush(nullptr);
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "making the input failed\n");
        std::exit(1);
    }
}

// The standard output of a command, through a file.
std::string outputOf(const std::vector<std::string>& arguments, const std::string& file) {
    // exec makes the command itself the process run waits on, so its exit status and peak memory
    // are the command's own; "$0" takes the first argument after the script. The shell's own
    // redirection replaces the /dev/null that run sets, so the listing lands in file.
    std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > " + file};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    run(shell, 1);
    // Read only after run has returned, so the whole listing is there.
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Photo-like: gradients with a little noise, which JPEG cannot squeeze to nothing.
QImage photo(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    unsigned noise = unsigned(seed) * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int n = int(noise >> 28);
            row[x] = qRgb((x * 255 / width + seed + n) & 0xFF, (y * 255 / height + n) & 0xFF,
                          ((x ^ y) / 16 + seed * 7) & 0xFF);
        }
    }
    QPainter(&image).drawText(20, 40, QString::number(seed));
    return image;
}

// pictures is the number of jobs, used to divide the time per picture; for chinese and japanese it
// is counted from the dry-run listing.
struct Row {
    std::string label;
    std::vector<std::string> tool;  // the command's arguments after the tool, before the folder
    std::vector<std::string> input; // what the floor reads
    std::string jobs;               // the floor's job list, a file
    int pictures = 0;
};

// One row's samples for each turn; the peaks are the largest of all runs.
struct Sample {
    std::vector<double> toolMs, floorMs, oldMs;
    long toolPeak = 0, floorPeak = 0, oldPeak = 0;
};

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s QUORVALS_DECK DECK_FLOOR [LINES] [RUNS] [ROW...]\n",
                     argv[0]);
        return 2;
    }
    const std::string deck = argv[1];
    const std::string floor = argv[2];
    std::vector<int> sizes;
    {
        // Sizes are comma-separated; one that is not a number parses as 0 and becomes 1.
        std::stringstream list(argc > 3 ? argv[3] : "1000,10000,100000");
        for (std::string size; std::getline(list, size, ',');)
            sizes.push_back(std::max(1, std::atoi(size.c_str())));
    }
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    // Row names start at the fifth argument; min keeps the start inside argv when there are fewer.
    // None named means every row.
    std::vector<std::string> wanted(argv + std::min(argc, 5), argv + argc);
    const auto want = [&](const std::string& row) {
        return wanted.empty() || std::find(wanted.begin(), wanted.end(), row) != wanted.end();
    };
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string pattern = (std::filesystem::temp_directory_path() / "floor-bench-XXXXXX").string();
    const std::string root = ::mkdtemp(pattern.data());
    // The photo and PNG rows are made once, scaled down to the smallest size: with the default
    // 1000 that gives 100 photos and 2000 PNG notes, with 30 it gives 30 and 60.
    const int smallest = *std::min_element(sizes.begin(), sizes.end());
    const int photos = std::min(100, smallest);
    const int pngNotes = std::min(2000, smallest * 2);

    std::vector<Row> rows;
    // Only the words and anki-text rows are made once per size.
    for (const int lines : sizes) {
        if (want("words")) {
            const std::string list = root + "/words-" + std::to_string(lines) + ".txt";
            const std::string jobs = list + ".jobs";
            {
                std::ofstream text(list, std::ios::binary), job(jobs, std::ios::binary);
                for (int i = 1; i <= lines; ++i) {
                    text << "word number " << i << "\tanswer " << i << "\n";
                    // Each job is KIND t, the text to draw, then the name the floor writes it
                    // under.
                    job << "t\tword number " << i << "\t" << i << ".answer " << i << ".bmp\n";
                }
            }
            rows.push_back({"words, " + std::to_string(lines) + " lines",
                            {"words", "--font", kFont, "--quiet", list},
                            {list},
                            jobs,
                            lines});
        }
        if (want("anki-text")) {
            const std::string package = root + "/text-" + std::to_string(lines) + ".apkg";
            const std::string jobs = package + ".jobs";
            {
                std::ofstream job(jobs, std::ios::binary);
                for (int i = 1; i <= lines; ++i)
                    job << "t\tword " << i << "\t" << i << ".answer " << i << ".bmp\n";
            }
            // The package is made in a child with a Qt application of its own, given argc 1 so
            // only the program name reaches it.
            inChild([&] {
                int qtArgc = 1;
                QGuiApplication application(qtArgc, argv);
                PackageMaker notes;
                const int basic = notes.basic();
                for (int i = 1; i <= lines; ++i)
                    notes.addNote(
                        basic, 1,
                        {QStringLiteral("word %1").arg(i), QStringLiteral("answer %1").arg(i)});
                notes.write(package, PackageMaker::Form::Anki21b);
            });
            rows.push_back({"anki, " + std::to_string(lines) + " text notes",
                            {"anki", "--font", kFont, "--quiet", package},
                            {package},
                            jobs,
                            lines});
        }
    }
    if (want("pictures")) {
        const std::string folder = root + "/photos";
        std::filesystem::create_directory(folder);
        inChild([&] {
            int qtArgc = 1;
            QGuiApplication application(qtArgc, argv);
            // One JPEG encoded once and written under every name, at 4000 x 3000, well past twice
            // deck_floor's picture size, so its reduced-size JPEG decoding applies.
            const QByteArray jpeg = encoded(photo(4000, 3000, 1), "JPEG");
            for (int i = 1; i <= photos; ++i)
                writeText(folder + "/photo " + std::to_string(i) + ".jpg", jpeg.toStdString());
        });
        // No INPUT for the floor: its f jobs name the photo files themselves, and the tool gets
        // their paths after "pictures".
        Row row{std::to_string(photos) + " photos 4000 x 3000 named .jpg",
                {"pictures", "--quiet"},
                {},
                folder + ".jobs",
                photos};
        std::ofstream job(row.jobs, std::ios::binary);
        for (int i = 1; i <= photos; ++i) {
            const std::string path = folder + "/photo " + std::to_string(i) + ".jpg";
            row.tool.push_back(path);
            job << "f\t" << path << "\t" << i << ".photo " << i << ".bmp\n";
        }
        rows.push_back(row);
    }
    if (want("anki-images")) {
        const std::string package = root + "/images.apkg";
        const std::string jobs = package + ".jobs";
        {
            std::ofstream job(jobs, std::ios::binary);
            // Each e job names entry i - 1 of the package, which deck_floor looks up by name with
            // zip_name_locate.
            for (int i = 1; i <= pngNotes; ++i)
                job << "e\t" << i - 1 << "\t" << i << ".photo " << i << ".bmp\n";
        }
        inChild([&] {
            int qtArgc = 1;
            QGuiApplication application(qtArgc, argv);
            PackageMaker notes;
            const int basic = notes.basic();
            for (int i = 1; i <= pngNotes; ++i) {
                const QString name = QStringLiteral("photo %1.png").arg(i);
                notes.addNote(basic, 1,
                              {"<img src=\"" + name + "\">", QStringLiteral("photo %1").arg(i)});
                notes.addMedia(name, encoded(photo(320, 240, i), "PNG"));
            }
            notes.write(package, PackageMaker::Form::Anki21b);
        });
        rows.push_back({"anki, " + std::to_string(pngNotes) + " PNG notes 320 x 240",
                        {"anki", "--quiet", package},
                        {package},
                        jobs,
                        pngNotes});
    }
    for (const std::string& command : {std::string("chinese"), std::string("japanese")}) {
        if (!want(command))
            continue;
        // The counts are fixed for these rows; LINES does not change them.
        const std::string count = command == "chinese" ? "3500" : "2000";
        Row row{command + " --count " + count,
                {command, "--font", kCjkFont, "--count", count, "--quiet"},
                {},
                {},
                0};
        if (command == "chinese") {
            // The floor reads these fixed system files as its input, each on a thread of its own.
            for (const char* file : {"Unihan_Readings.txt.bz2", "Unihan_DictionaryLikeData.txt.bz2",
                                     "Unihan_Variants.txt.bz2", "Unihan_OtherMappings.txt.bz2"})
                row.input.push_back(std::string("/usr/share/unicode/") + file);
        } else {
            row.input.push_back("/usr/share/edict/kanjidic2.xml.gz");
        }
        // The pictures to draw and their names, as the tool lists them.
        std::vector<std::string> dry = row.tool;
        dry.insert(dry.begin(), deck);
        dry.push_back("--dry-run");
        const std::string prefix = root + "/listed";
        dry.push_back(prefix);
        // The tool's dry run lists the pictures it would draw; that listing becomes the floor's
        // jobs.
        std::stringstream listing(outputOf(dry, root + "/listing.txt"));
        row.jobs = root + "/" + command + ".jobs";
        std::ofstream job(row.jobs, std::ios::binary);
        for (std::string line; std::getline(listing, line);) {
            // Only lines under the listed folder that hold ".bmp  " are jobs. For
            // "/r/listed/1.x.bmp  X", the name is what lies between "/r/listed/" and the end of
            // ".bmp", "1.x.bmp", and the text is all after the two spaces, "X".
            if (line.compare(0, prefix.size() + 1, prefix + "/") != 0)
                continue;
            const std::size_t end = line.find(".bmp  ");
            if (end == std::string::npos)
                continue;
            job << "t\t" << line.substr(end + 6) << "\t"
                << line.substr(prefix.size() + 1, end + 4 - prefix.size() - 1) << "\n";
            ++row.pictures;
        }
        rows.push_back(row);
    }

    std::printf("%d runs in turns, median ms (min-max); peak resident memory of each, MB\n", runs);
    std::printf("%-36s %9s %13s %9s %13s %6s %8s %7s %7s %6s\n", "command", "tool ms", "",
                "floor ms", "", "ratio", "us/pic", "tool MB", "floor MB", "ratio");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        const std::string& jobs = row.jobs;
        Sample sample;
        const std::string made = root + "/made";
        const std::string floorMade = root + "/floor";
        const char* old = std::getenv("FLOOR_BENCH_OLD");
        for (int i = 0; i < runs; ++i) {
            // Turn 0 is the tool, 1 the floor, 2 the old build, only when FLOOR_BENCH_OLD is set;
            // each sample of a run comes right after the last.
            for (const int turn : {0, 1, 2}) {
                if (turn == 2 && !old)
                    continue;
                const bool tool = turn != 1;
                // Both output folders go before each sample, so the floor's O_EXCL opens find no
                // old files and each sample starts empty.
                std::filesystem::remove_all(made);
                std::filesystem::remove_all(floorMade);
                // Only this file system: a sync of all of them waits on other jobs' writing.
                if (const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY); fd >= 0) {
                    ::syncfs(fd);
                    ::close(fd);
                }
                std::vector<std::string> arguments;
                if (tool) {
                    arguments = row.tool;
                    // The old build gets exactly the same arguments as the tool.
                    arguments.insert(arguments.begin(), turn == 2 ? std::string(old) : deck);
                    arguments.push_back(made);
                } else {
                    const bool cjk =
                        row.label.starts_with("chinese") || row.label.starts_with("japanese");
                    // The order deck_floor expects: JOBS FOLDER FONT then INPUT; --read-first goes
                    // straight after the program's name, where deck_floor looks for it.
                    arguments = {floor, jobs, floorMade, cjk ? kCjkFont : kFont};
                    // The tool reads a ready deck's data while Qt starts; the floor does too.
                    if (cjk)
                        arguments.insert(arguments.begin() + 1, "--read-first");
                    arguments.insert(arguments.end(), row.input.begin(), row.input.end());
                }
                const auto start = Clock::now();
                // Standard error is silenced too. The tool may exit with 1, the floor only with 0,
                // so a floor that ends with 3 from its checksum stops the bench. The time includes
                // spawning and waiting.
                const long peak = run(arguments, tool ? 1 : 0, true);
                (turn == 0   ? sample.toolMs
                 : turn == 1 ? sample.floorMs
                             : sample.oldMs)
                    .push_back(millisecondsSince(start));
                long& kept = turn == 0   ? sample.toolPeak
                             : turn == 1 ? sample.floorPeak
                                         : sample.oldPeak;
                kept = std::max(kept, peak);
            }
        }
        // The fastest and slowest sample, rounded to whole milliseconds.
        const auto range = [](const std::vector<double>& ms) {
            char text[32];
            std::snprintf(text, sizeof text, "(%.0f-%.0f)", *std::min_element(ms.begin(), ms.end()),
                          *std::max_element(ms.begin(), ms.end()));
            return std::string(text);
        };
        const double toolMs = median(sample.toolMs);
        const double floorMs = median(sample.floorMs);
        // us/pic is 1000 * ms / pictures: 3500 ms over 3500 pictures gives 1000. max(1, …) keeps a
        // row with no pictures from dividing by zero. Peaks are in kB from wait4, so / 1e3 gives
        // MB.
        std::printf("%-36s %9.1f %13s %9.1f %13s %6.2f %8.1f %7.1f %8.1f %6.2f\n",
                    row.label.c_str(), toolMs, range(sample.toolMs).c_str(), floorMs,
                    range(sample.floorMs).c_str(), toolMs / floorMs,
                    1000 * toolMs / std::max(1, row.pictures), sample.toolPeak / 1e3,
                    sample.floorPeak / 1e3, double(sample.toolPeak) / double(sample.floorPeak));
        // The old build's line leaves the floor columns empty and sets its time and memory against
        // the same floor.
        if (!sample.oldMs.empty()) {
            const double oldMs = median(sample.oldMs);
            std::printf("%-36s %9.1f %13s %9s %13s %6.2f %8.1f %7.1f %8s %6.2f\n",
                        "  the old build", oldMs, range(sample.oldMs).c_str(), "", "",
                        oldMs / floorMs, 1000 * oldMs / std::max(1, row.pictures),
                        sample.oldPeak / 1e3, "",
                        double(sample.oldPeak) / double(sample.floorPeak));
        }
    }
    // With FLOOR_BENCH_KEEP set, the inputs and job lists stay for running a row by hand.
    if (!std::getenv("FLOOR_BENCH_KEEP")) // to run a command of the table by hand
        std::filesystem::remove_all(root);
    else
        std::printf("inputs kept in %s\n", root.c_str());
    return 0;
}
