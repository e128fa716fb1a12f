// Measures the engine against the floor of the work it cannot avoid, at several deck sizes:
//   start-up        whole engine start-up to the first question, against listing the folder and
//                   reading "scores.txt" with plain system calls;
//   answer          one answered question (record, durable save, retire, refill, compose),
//                   against one durable write of the same bytes;
//   learned         the same two on a deck where all but 20 pictures are learned;
//   other order     the same two with "scores.txt" in another order than the folder's;
//   leftovers       the same two with four pictures among ten times as many lines of pictures
//                   gone from the folder (1,000,000 at the default sizes);
//   memory          peak resident memory the deck adds, against the size of its "scores.txt".
//   drawing         loading a huge picture into the picture box: the bytes read, against the
//                   bytes its corner on show needs (the headers, and the rows or RLE stream).
// Usage: quorvals_bench [size...]   (default 1000 10000 100000)

#include "BitmapFile.h"
#include "FakeControls.h"
#include "PictureLoader.h"
#include "platform/RandomSource.h"
#include "QuizEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace quorvals;
using Clock = std::chrono::steady_clock;

namespace {

struct Deck {
    std::string folder;
    std::size_t scoreFileBytes = 0;
};

enum class Order { Listing, Numeric };

// A folder of empty pictures and a "scores.txt" naming them all. The quiz itself writes new
// pictures in the folder's listing order; a file made by hand may have any other order.
Deck makeDeck(int size, bool mostlyLearned, Order order) {
    Deck deck;
    deck.folder =
        (std::filesystem::temp_directory_path() / ("quorvals-bench-" + std::to_string(size)))
            .string();
    std::filesystem::remove_all(deck.folder);
    std::filesystem::create_directory(deck.folder);
    std::vector<std::string> names;
    for (int i = 0; i < size; ++i) {
        names.push_back(std::to_string(i) + ".word" + std::to_string(i) + ".bmp");
        ::close(::open((deck.folder + "/" + names.back()).c_str(), O_CREAT | O_WRONLY, 0644));
    }
    if (order == Order::Listing) {
        names.clear();
        DIR* directory = ::opendir(deck.folder.c_str());
        while (const dirent* entry = ::readdir(directory))
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        ::closedir(directory);
    }
    std::string scores;
    for (int i = 0; i < size; ++i) {
        const int score = mostlyLearned ? (i < 20 ? 0 : 3 + i % 5) : i % 3;
        scores += names[i] + "=" + std::to_string(score) + "\r\n";
    }
    std::ofstream(deck.folder + "/scores.txt", std::ios::binary) << scores;
    deck.scoreFileBytes = scores.size();
    return deck;
}

// Four pictures after many lines whose pictures are gone: draws must not wade through those.
Deck makeLeftoverDeck(int leftovers) {
    Deck deck;
    deck.folder = (std::filesystem::temp_directory_path() / "quorvals-bench-leftovers").string();
    std::filesystem::remove_all(deck.folder);
    std::filesystem::create_directory(deck.folder);
    std::string scores;
    for (int i = 0; i < leftovers; ++i)
        scores += "g" + std::to_string(i) + ".bmp=0\r\n";
    for (int i = 0; i < 4; ++i) {
        const std::string name = std::to_string(i) + ".word" + std::to_string(i) + ".bmp";
        ::close(::open((deck.folder + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644));
        scores += name + "=" + std::to_string(i % 3) + "\r\n";
    }
    std::ofstream(deck.folder + "/scores.txt", std::ios::binary) << scores;
    deck.scoreFileBytes = scores.size();
    return deck;
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double millisecondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The floor of start-up: list the folder and read the score file, nothing else.
void listAndRead(const std::string& folder) {
    DIR* directory = ::opendir(folder.c_str());
    std::size_t entries = 0;
    while (::readdir(directory))
        ++entries;
    ::closedir(directory);
    const int fd = ::open((folder + "/scores.txt").c_str(), O_RDONLY);
    std::vector<char> buffer(1 << 16);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
    if (entries == 0)
        std::abort();
}

// The floor of an answer: one durable replacement of a file of the same size.
void durableWrite(const std::string& folder, const std::string& bytes) {
    const std::string temporary = folder + "/.floor.tmp";
    const int fd = ::open(temporary.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    ::fsync(fd);
    ::close(fd);
    ::rename(temporary.c_str(), (folder + "/floor.txt").c_str());
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(directory);
    ::close(directory);
}

long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

struct Row {
    const char* what;
    int size;
    double engine, floor;
};

void measure(const Deck& deck, int size, const char* startLabel, const char* answerLabel,
             std::vector<Row>& rows) {
    const int runs = size >= 100000 ? 5 : 9;
    std::vector<double> startUp, startFloor, answer, answerFloor;
    for (int run = 0; run < runs; ++run) {
        startFloor.push_back(millisecondsOf([&] { listAndRead(deck.folder); }));
        test::FakeControls controls;
        SeededRandom random(run);
        QuizEngine* engine = nullptr;
        startUp.push_back(millisecondsOf([&] {
            engine = new QuizEngine(deck.folder, controls, random);
            engine->FormCreate();
        }));
        auto& composer = const_cast<QuestionComposer&>(engine->composer());
        for (int question = 0; question < 4; ++question) {
            answer.push_back(millisecondsOf([&] { composer.NextQuestion(1); }));
            std::string bytes;
            for (int i = 0; i < engine->scores().count(); ++i)
                bytes.append(engine->scores().lineAt(i)).append("\r\n");
            answerFloor.push_back(millisecondsOf([&] { durableWrite(deck.folder, bytes); }));
        }
        delete engine;
        // Answers change the deck; give every run the same one.
        std::filesystem::remove(deck.folder + "/floor.txt");
    }
    rows.push_back({startLabel, size, median(startUp), median(startFloor)});
    rows.push_back({answerLabel, size, median(answer), median(answerFloor)});
}

// Runs in a process of its own, so that its peak is the deck's alone.
int memoryChild(const std::string& folder) {
    const long before = peakResidentKb();
    test::FakeControls controls;
    SeededRandom random(1);
    QuizEngine engine(folder, controls, random);
    engine.FormCreate();
    auto& composer = const_cast<QuestionComposer&>(engine.composer());
    for (int question = 0; question < 5; ++question)
        composer.NextQuestion(1);
    std::printf("%ld\n", peakResidentKb() - before);
    return 0;
}

long memoryAddedKb(const std::string& self, const std::string& folder) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::execl(self.c_str(), self.c_str(), "--memory-child", folder.c_str(), nullptr);
        _exit(127);
    }
    ::close(pipeFds[1]);
    char text[64] = {};
    const ssize_t got = ::read(pipeFds[0], text, sizeof text - 1);
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return got > 0 ? std::atol(text) : -1;
}

struct Drawing {
    const char* what;
    std::int32_t width, height;
    std::uint16_t bits;
    std::uint32_t compression;
    std::uint64_t dataBytes;
};

struct DrawingRow {
    const char* what;
    double fileKib, ms, readKib, neededKib;
};

// A bitmap header claiming the drawing's size, over a sparse file of its data bytes (RLE data
// of zeros is a stream of line ends).
DrawingRow measureDrawing(const Drawing& d) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "quorvals-bench-drawing.bmp").string();
    const std::uint64_t paletteBytes = d.bits <= 8 ? 4u << d.bits : 0;
    const std::uint64_t pixelOffset = 54 + paletteBytes;
    std::vector<std::uint8_t> head =
        test::bitmapHeader(d.width, d.height, d.bits, d.compression, std::uint32_t(pixelOffset));
    head.resize(pixelOffset, 0);
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (::write(fd, head.data(), head.size()) != ssize_t(head.size()) ||
        ::ftruncate(fd, off_t(pixelOffset + d.dataBytes)) != 0)
        std::abort();
    ::close(fd);

    const QSize shown(97, 89);
    const std::uint64_t rowBytes = (std::uint64_t(d.width) * d.bits + 31) / 32 * 4;
    const std::uint64_t rowsNeeded = std::min<std::int64_t>(d.height, shown.height());
    const std::uint64_t needed =
        std::min<std::uint64_t>(pixelOffset, 14 + 124 + 16 + 1024) +
        (d.compression != 0
             ? d.dataBytes
             : rowsNeeded * std::min<std::uint64_t>(rowBytes, (97ull * d.bits + 7) / 8));
    std::vector<double> times;
    long long read = 0;
    for (int run = 0; run < 9; ++run) {
        const long long before = test::bytesReadSoFar();
        times.push_back(millisecondsOf([&] {
            if (loadPictureFile(path, shown).size() != shown)
                std::abort();
        }));
        read = test::bytesReadSoFar() - before;
    }
    std::filesystem::remove(path);
    return {d.what, (pixelOffset + d.dataBytes) / 1024.0, median(times), read / 1024.0,
            needed / 1024.0};
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--memory-child")
        return memoryChild(argv[2]);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 10000, 100000};
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();

    std::vector<Row> rows;
    std::vector<std::pair<int, std::pair<long, std::size_t>>> memory;
    for (int size : sizes) {
        const Deck deck = makeDeck(size, false, Order::Listing);
        measure(deck, size, "start-up", "answer", rows);
        memory.push_back({size, {memoryAddedKb(self, deck.folder), deck.scoreFileBytes}});
        const Deck learned = makeDeck(size, true, Order::Listing);
        measure(learned, size, "learned: start-up", "learned: answer", rows);
        const Deck byHand = makeDeck(size, false, Order::Numeric);
        measure(byHand, size, "other order: start-up", "other order: answer", rows);
        std::filesystem::remove_all(byHand.folder);
    }
    std::vector<Row> leftoverRows;
    const int leftovers = 10 * *std::max_element(sizes.begin(), sizes.end());
    const Deck fourAmongMany = makeLeftoverDeck(leftovers);
    measure(fourAmongMany, leftovers, "leftovers: start-up", "leftovers: answer", leftoverRows);
    std::filesystem::remove_all(fourAmongMany.folder);

    const auto print = [](const char* heading, const char* unit, const std::vector<Row>& table) {
        std::printf("%-22s %9s %12s %12s %7s %7s\n", heading, unit, "engine ms", "floor ms",
                    "ratio", "target");
        for (const Row& row : table) {
            const bool startUp = std::strstr(row.what, "start-up") != nullptr;
            std::printf("%-22s %9d %12.3f %12.3f %7.2f %7s\n", row.what, row.size, row.engine,
                        row.floor, row.engine / row.floor, startUp ? "2.00" : "1.50");
        }
    };
    print("measure", "pictures", rows);
    std::printf("\n");
    print("4 pictures among", "lines", leftoverRows);
    std::printf("\n%-22s %9s %12s %12s %7s %7s\n", "memory", "pictures", "added KiB", "file KiB",
                "ratio", "target");
    for (const auto& [size, figures] : memory)
        std::printf("%-22s %9d %12ld %12.1f %7.2f %7s\n", "peak resident", size, figures.first,
                    figures.second / 1024.0, figures.first * 1024.0 / figures.second, "3.00");

    const Drawing drawings[] = {
        {"32-bit 8192 x 8160", 8192, 8160, 32, 0, 8192ull * 4 * 8160},
        {"1-bit 8192 x 4097", 8192, 4097, 1, 0, 1024ull * 4097},
        {"RLE 5792 x 5792", 5792, 5792, 8, 1, 3400},
    };
    std::printf("\n%-22s %9s %12s %12s %12s %7s %7s\n", "drawing", "file KiB", "load ms",
                "read KiB", "needed KiB", "ratio", "target");
    for (const Drawing& drawing : drawings) {
        const DrawingRow row = measureDrawing(drawing);
        std::printf("%-22s %9.0f %12.3f %12.1f %12.1f %7.2f %7s\n", row.what, row.fileKib, row.ms,
                    row.readKib, row.neededKib, row.readKib / row.neededKib, "1.50");
    }
    return 0;
}
