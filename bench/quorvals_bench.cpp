// Measures the engine against the floor of the work it cannot avoid, at several deck sizes:
//   start-up        whole engine start-up to the first question, against listing the folder and
//                   reading "scores.txt" with plain system calls;
//   answer          one answered question (record, durable save, retire, refill, compose),
//                   against one durable write of the same bytes;
// each for "scores.txt" in the folder's listing order (as the quiz writes it), in numeric order
// and in random order (a deck copied, unpacked or written by hand), for a deck where all but 20
// pictures are learned, and for names crafted to fall into a few slots of a fixed, unkeyed
// name hash;
//   leftovers       the same two with four pictures among ten times as many lines of pictures
//                   gone from the folder (1,000,000 at the default sizes);
//   memory          peak resident memory the deck adds, against the size of its "scores.txt".
//   drawing         loading a huge picture into the picture box: the bytes read, against the
//                   bytes its corner on show needs (the headers, and the rows or RLE stream).
//   metafile        one metafile drawn for the box through the helper program, as the quiz
//                   draws it, against drawing it in this process (the libraries called directly).
// Usage: quorvals_bench [size...]   (default 1000 10000 100000)

#include "BitmapFile.h"
#include "FakeControls.h"
#include "Folder.h"
#include "Metafile.h"
#include "Metafiles.h"
#include "PictureLoader.h"
#include "QuizEngine.h"
#include "QuizError.h"
#include "RandomSource.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <QGuiApplication>
#include <random>
#include <string>
#include <string_view>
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

enum class Order { Listing, Numeric, Random };
enum class Names { Plain, Colliding };

// The name hash of an earlier build: FNV-1a of the ASCII-folded name, fixed for every run.
std::uint64_t fixedHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 'A' && byte <= 'Z')
            byte = static_cast<unsigned char>(byte - 'A' + 'a');
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash ^ (hash >> 29);
}

// Picture names that all fall into the first 1,024 slots of that build's table for this many
// names: linear probing over them is quadratic unless the hash is keyed.
std::vector<std::string> collidingNames(int size) {
    std::size_t tableSize = 16;
    while (tableSize < static_cast<std::size_t>(size) * 2)
        tableSize *= 2;
    std::vector<std::string> names;
    for (long candidate = 0; static_cast<int>(names.size()) < size; ++candidate) {
        std::string name = std::to_string(candidate) + ".w.bmp";
        if ((fixedHash(name) & (tableSize - 1)) < 1024)
            names.push_back(std::move(name));
    }
    return names;
}

// A deck just made is still being written out, and that work would be timed with whatever runs
// beside it; a player meets a deck at rest.
void settle(const std::string& folder) {
    ::syncfs(Folder(folder).fd());
}

// A folder of empty pictures and a "scores.txt" naming them all. The quiz itself writes new
// pictures in the folder's listing order; a file made by hand may have any other order.
Deck makeDeck(int size, bool mostlyLearned, Order order, Names kind = Names::Plain) {
    Deck deck;
    deck.folder = (std::filesystem::temp_directory_path() /
                   ("quorvals-bench-" + std::to_string(::getpid()) + "-" + std::to_string(size)))
                      .string();
    std::filesystem::remove_all(deck.folder);
    std::filesystem::create_directory(deck.folder);
    std::vector<std::string> names;
    if (kind == Names::Colliding)
        names = collidingNames(size);
    else
        for (int i = 0; i < size; ++i)
            names.push_back(std::to_string(i) + ".word" + std::to_string(i) + ".bmp");
    for (const std::string& name : names)
        ::close(::open((deck.folder + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644));
    if (order == Order::Listing) {
        names.clear();
        DIR* directory = ::opendir(deck.folder.c_str());
        while (const dirent* entry = ::readdir(directory))
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        ::closedir(directory);
    } else if (order == Order::Random) {
        std::mt19937 shuffle(size);
        std::shuffle(names.begin(), names.end(), shuffle);
    }
    std::string scores;
    for (int i = 0; i < size; ++i) {
        const int score = mostlyLearned ? (i < 20 ? 0 : 3 + i % 5) : i % 3;
        scores += names[i] + "=" + std::to_string(score) + "\r\n";
    }
    std::ofstream(deck.folder + "/scores.txt", std::ios::binary) << scores;
    deck.scoreFileBytes = scores.size();
    settle(deck.folder);
    return deck;
}

// Four pictures after many lines whose pictures are gone: draws must not wade through those.
Deck makeLeftoverDeck(int leftovers) {
    Deck deck;
    deck.folder = (std::filesystem::temp_directory_path() /
                   ("quorvals-bench-" + std::to_string(::getpid()) + "-leftovers"))
                      .string();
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
    settle(deck.folder);
    return deck;
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

struct Sample {
    double wall, cpu; // milliseconds
};

double threadCpuMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

Sample timeOf(const std::function<void()>& work) {
    const double cpuStart = threadCpuMilliseconds();
    const auto start = Clock::now();
    work();
    return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
            threadCpuMilliseconds() - cpuStart};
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
    double engine, floor, wallRatio;
    const char* target;
};

// Start-up lists and reads files already in memory, so it is CPU work, system calls included:
// the best thread CPU time of the runs stands for it on a busy machine, beside the median ratio
// of wall times. An answer waits for the disk, so it is taken in wall time.
void measure(const Deck& deck, int size, const char* startLabel, const char* answerLabel,
             std::vector<Row>& rows) {
    const int runs = size >= 100000 ? 7 : 11;
    std::vector<double> startUp, startFloor, startWallRatio, answer, answerFloor;
    // Kept across runs: the harness's own large allocations would otherwise change what the
    // allocator hands the engine from run to run.
    std::string bytes;
    for (int run = 0; run < runs; ++run) {
        const Sample floor = timeOf([&] { listAndRead(deck.folder); });
        test::FakeControls controls;
        SeededRandom random(run);
        QuizEngine* engine = nullptr;
        const Sample start = timeOf([&] {
            engine = new QuizEngine(deck.folder, controls, random);
            engine->FormCreate();
        });
        startUp.push_back(start.cpu);
        startFloor.push_back(floor.cpu);
        startWallRatio.push_back(start.wall / floor.wall);
        auto& composer = const_cast<QuestionComposer&>(engine->composer());
        for (int question = 0; question < 4; ++question) {
            answer.push_back(timeOf([&] { composer.NextQuestion(1); }).wall);
            bytes.clear();
            for (int i = 0; i < engine->scores().count(); ++i)
                bytes.append(engine->scores().lineAt(i)).append("\r\n");
            answerFloor.push_back(timeOf([&] { durableWrite(deck.folder, bytes); }).wall);
        }
        delete engine;
        // Answers change the deck; give every run the same one.
        std::filesystem::remove(deck.folder + "/floor.txt");
    }
    const double bestStart = *std::min_element(startUp.begin(), startUp.end());
    const double bestFloor = *std::min_element(startFloor.begin(), startFloor.end());
    rows.push_back({startLabel, size, bestStart, bestFloor, median(startWallRatio), "1.50"});
    const double answerRatio = median(answer) / median(answerFloor);
    rows.push_back({answerLabel, size, median(answer), median(answerFloor), answerRatio, "1.20"});
}

void playFiveQuestions(const std::string& folder) {
    test::FakeControls controls;
    SeededRandom random(1);
    QuizEngine engine(folder, controls, random);
    engine.FormCreate();
    auto& composer = const_cast<QuestionComposer&>(engine.composer());
    for (int question = 0; question < 5; ++question)
        composer.NextQuestion(1);
}

// Runs in a process of its own, so that its peak is the deck's alone. A deck of four pictures
// plays first: what the program needs whatever the deck (its code paged in, the allocator's
// first pages, the save's buffer) is then in place, and what follows is the deck's own.
int memoryChild(const std::string& tiny, const std::string& folder) {
    const long start = peakResidentKb();
    playFiveQuestions(tiny);
    const long fixed = peakResidentKb();
    playFiveQuestions(folder);
    const long peak = peakResidentKb();
    std::printf("%ld %ld\n", peak - fixed, peak - start);
    return 0;
}

struct Memory {
    int size;
    long addedKb, wholeKb; // beyond a deck of four; beyond the bare process
    std::size_t fileBytes;
};

Memory memoryOf(const std::string& self, const std::string& tiny, const Deck& deck, int size) {
    Memory memory{size, -1, -1, deck.scoreFileBytes};
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return memory;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::execl(self.c_str(), self.c_str(), "--memory-child", tiny.c_str(), deck.folder.c_str(),
                nullptr);
        _exit(127);
    }
    ::close(pipeFds[1]);
    char text[64] = {};
    const ssize_t got = ::read(pipeFds[0], text, sizeof text - 1);
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    if (got > 0)
        std::sscanf(text, "%ld %ld", &memory.addedKb, &memory.wholeKb);
    return memory;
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

    const QSize shown(kPictureWidth, kPictureHeight);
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
        times.push_back(timeOf([&] {
                            if (loadPictureFile(path, shown).size() != shown)
                                std::abort();
                        }).wall);
        read = test::bytesReadSoFar() - before;
    }
    std::filesystem::remove(path);
    return {d.what, (pixelOffset + d.dataBytes) / 1024.0, median(times), read / 1024.0,
            needed / 1024.0};
}

struct MetafileRow {
    const char* what;
    double fileKib, helperMs, inProcessMs;
};

MetafileRow measureMetafile(const char* what, const char* ending, const std::string& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              (std::string("quorvals-bench-metafile.") + ending))
                                 .string();
    std::ofstream(path, std::ios::binary) << bytes;
    const QSize shown(kPictureWidth, kPictureHeight);
    const MetafileKind kind =
        std::string(ending) == "wmf" ? MetafileKind::Windows : MetafileKind::Enhanced;
    std::vector<double> helper, inProcess;
    for (int run = 0; run < 5; ++run) {
        helper.push_back(timeOf([&] {
                             try {
                                 loadPictureFile(path, shown);
                             } catch (const QuizError&) {
                             }
                         }).wall);
        inProcess.push_back(
            timeOf([&] {
                try {
                    Metafile(kind,
                             {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})
                        .drawCorner(shown);
                } catch (const QuizError&) {
                }
            }).wall);
    }
    std::filesystem::remove(path);
    return {what, bytes.size() / 1024.0, median(helper), median(inProcess)};
}

// As many polygons as an enhanced metafile may hold, over a picture as large as one may be: the
// corner on show is small, but Qt reads and draws every path, for seconds.
std::string slowEnhancedMetafile() {
    const std::string emf = test::emfPicture(16000, 16000, {0, 0, 16000, 16000, 0x00FF00});
    std::string slow = emf.substr(0, emf.size() - 20);
    const auto put32 = [](std::string& out, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out += char(value >> (8 * i));
    };
    constexpr int kRecords = 49000, kPoints = 16;
    for (int record = 0; record < kRecords; ++record) {
        put32(slow, 3); // EMR_POLYGON
        put32(slow, 28 + 8 * kPoints);
        for (const std::uint32_t edge : {0u, 0u, 16000u, 16000u})
            put32(slow, edge);
        put32(slow, kPoints);
        for (int i = 0; i < kPoints; ++i) {
            put32(slow, std::uint32_t((i * 7919 + record) % 16000));
            put32(slow, std::uint32_t((i * 104729 + record * 3) % 16000));
        }
    }
    slow += emf.substr(emf.size() - 20);
    for (const auto& [at, value] :
         {std::pair<std::size_t, std::uint32_t>{48, slow.size()}, {52, kRecords + 6}})
        for (int i = 0; i < 4; ++i)
            slow[at + i] = char(value >> (8 * i));
    return slow;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--memory-child")
        return memoryChild(argv[2], argv[3]);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 10000, 100000};
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const Deck tiny = makeDeck(4, false, Order::Listing);

    std::vector<Row> rows;
    std::vector<Memory> memory;
    for (int size : sizes) {
        const Deck deck = makeDeck(size, false, Order::Listing);
        measure(deck, size, "start-up", "answer", rows);
        memory.push_back(memoryOf(self, tiny.folder, deck, size));
        const Deck numeric = makeDeck(size, false, Order::Numeric);
        measure(numeric, size, "numeric: start-up", "numeric: answer", rows);
        const Deck random = makeDeck(size, false, Order::Random);
        measure(random, size, "random: start-up", "random: answer", rows);
        memory.push_back(memoryOf(self, tiny.folder, random, -size));
        const Deck learned = makeDeck(size, true, Order::Listing);
        measure(learned, size, "learned: start-up", "learned: answer", rows);
        const Deck colliding = makeDeck(size, false, Order::Listing, Names::Colliding);
        measure(colliding, size, "colliding: start-up", "colliding: answer", rows);
        std::filesystem::remove_all(colliding.folder);
    }
    std::filesystem::remove_all(tiny.folder);
    std::vector<Row> leftoverRows;
    const int leftovers = 10 * *std::max_element(sizes.begin(), sizes.end());
    const Deck fourAmongMany = makeLeftoverDeck(leftovers);
    measure(fourAmongMany, leftovers, "leftovers: start-up", "leftovers: answer", leftoverRows);
    std::filesystem::remove_all(fourAmongMany.folder);

    std::printf("start-up: best thread CPU time of the runs; answer: median wall time\n");
    std::printf("%-22s %9s %10s %10s %7s %7s %7s\n", "measure", "pictures", "engine ms", "floor ms",
                "ratio", "wall", "target");
    const auto print = [](const std::vector<Row>& table) {
        for (const Row& row : table)
            std::printf("%-22s %9d %10.3f %10.3f %7.2f %7.2f %7s\n", row.what, row.size, row.engine,
                        row.floor, row.engine / row.floor, row.wallRatio, row.target);
    };
    print(rows);
    std::printf("\n%-22s %9s\n", "4 pictures among", "lines");
    print(leftoverRows);
    std::printf("\n%-22s %9s %10s %10s %10s %7s %7s\n", "memory", "pictures", "added KiB",
                "whole KiB", "file KiB", "ratio", "target");
    for (const Memory& m : memory) {
        const double fileKb = m.fileBytes / 1024.0;
        std::printf("%-22s %9d %10ld %10ld %10.1f %7.2f %7s\n",
                    m.size < 0 ? "peak, random order" : "peak, listing order", std::abs(m.size),
                    m.addedKb, m.wholeKb, fileKb, m.addedKb / fileKb,
                    std::abs(m.size) <= 1000 ? "512 KiB" : "2.00");
    }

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

    int applicationArgc = 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication application(applicationArgc, argv);
    std::printf("\n%-30s %9s %12s %14s\n", "metafile (median of 5)", "file KiB", "helper ms",
                "in-process ms");
    for (const MetafileRow& row :
         {measureMetafile("WMF, 300 x 200, one rectangle", "wmf",
                          test::wmfPicture(300, 200, {60, 50, 250, 180, 0x00FF00})),
          measureMetafile("EMF, 300 x 200, one rectangle", "emf",
                          test::emfPicture(300, 200, {60, 50, 250, 180, 0x00FF00})),
          measureMetafile("EMF, 49,000 polygons (refused)", "emf", slowEnhancedMetafile())})
        std::printf("%-30s %9.1f %12.1f %14.1f\n", row.what, row.fileKib, row.helperMs,
                    row.inProcessMs);
    return 0;
}
