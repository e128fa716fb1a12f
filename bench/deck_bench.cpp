// Measures quorvals-deck making a Chinese (or Japanese) deck against its floor: writing the same
// bytes as the same number of new files, and flushing them to disk once, as the command does.
// The samples are taken in turns, so outside load falls on all of them.
// Usage: deck_bench QUORVALS_DECK [COUNT] [RUNS] [chinese|japanese]
//        (3500 pictures, 5 runs, chinese; in $TMPDIR or /tmp)

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Only printed beside the measured ratio of the whole command to the floor; nothing checks the
// ratio against it.
constexpr double kTarget = 3.0;

using namespace quorvals::bench;

// One file the command made, held whole in memory so that the timed floor only writes and reads
// nothing.
struct File {
    std::string name;
    std::string bytes;
};

// Only file names are kept, not paths, so writeFloor can put the same names in a folder of its
// own.
std::vector<File> readFolder(const std::string& folder) {
    std::vector<File> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files.push_back({entry.path().filename().string(),
                         {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    }
    return files;
}

// O_EXCL makes each file a new one, as the command makes them, so the folder must not be left from
// an earlier run; a short write ends the whole bench. The one syncfs at the end is the single
// flush of that file system.
void writeFloor(const std::string& folder, const std::vector<File>& files) {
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

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s QUORVALS_DECK [COUNT] [RUNS] [chinese|japanese]\n",
                     argv[0]);
        return 2;
    }
    const std::string deck = argv[1];
    // Kept as a string because it is handed to the command just as given.
    const std::string count = argc > 2 ? argv[2] : "3500";
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const std::string command = argc > 4 ? argv[4] : "chinese";
    if (command != "chinese" && command != "japanese") {
        std::fprintf(stderr, "%s: the deck is chinese or japanese, not %s\n", argv[0],
                     command.c_str());
        return 2;
    }
    const std::string source = command == "chinese" ? "Unihan" : "KANJIDIC2";
    std::string pattern = (std::filesystem::temp_directory_path() / "deck-bench-XXXXXX").string();
    const std::string root = ::mkdtemp(pattern.data());
    const std::string made = root + "/made";
    const std::string floor = root + "/floor";

    std::vector<double> tool, reading, floorTimes;
    std::vector<File> files;
    // Each run takes tool, dry run and floor in turn, so outside load falls on all three samples
    // alike.
    for (int i = 0; i < runs; ++i) {
        std::filesystem::remove_all(made);
        std::filesystem::remove_all(floor);
        ::sync(); // each run starts with nothing of the last one left to write

        auto start = Clock::now();
        // An exit status of 1 is accepted as well as 0; anything higher, or a signal, ends the
        // bench.
        run({deck, command, "--count", count, "--quiet", made}, 1);
        tool.push_back(millisecondsSince(start));

        // Start-up and reading the database, without drawing or writing.
        start = Clock::now();
        // With one picture and --dry-run, nearly all of this time is start-up and reading the
        // data; the output goes to a folder of its own beside made.
        run({deck, command, "--count", "1", "--quiet", "--dry-run", made + "-dry"}, 1);
        reading.push_back(millisecondsSince(start));

        // Read once, from the first run's output, so every floor sample writes the same bytes; the
        // sync after it leaves nothing pending before the timing starts.
        if (files.empty())
            files = readFolder(made);
        ::sync();
        start = Clock::now();
        writeFloor(floor, files);
        floorTimes.push_back(millisecondsSince(start));
    }
    std::size_t bytes = 0;
    for (const File& file : files)
        bytes += file.bytes.size();

    // With an even number of runs this takes the upper of the two middle samples: with 4 runs,
    // index 2 of the sorted times.
    const double whole = median(tool);
    const double before = median(reading);
    const double floorTime = median(floorTimes);
    std::printf("%s deck, %zu pictures, %.1f MB (median of %d)        ms   ratio  target\n",
                command.c_str(), files.size(), bytes / 1e6, runs);
    std::printf("%-48s %8.1f %7.2f %7.2f\n", ("quorvals-deck " + command).c_str(), whole,
                whole / floorTime, kTarget);
    std::printf("%-48s %8.1f\n", ("  start-up and reading " + source + " (--count 1)").c_str(),
                before);
    // A difference of two medians, not the median of per-run differences.
    std::printf("%-48s %8.1f %7.2f\n", "  drawing and writing (the rest)", whole - before,
                (whole - before) / floorTime);
    std::printf("%-48s %8.1f\n", "floor: write the same files, one syncfs", floorTime);
    std::filesystem::remove_all(root);
    return 0;
}
