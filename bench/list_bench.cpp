// Measures the memory quorvals-deck words takes for a long list: its peak above that of a list
// of two lines, per byte of the list. Dry runs, since a million bitmaps would fill the disk; the
// run draws every picture all the same. Two lists: the shortest lines a picture can have, all
// asking for one answer (so every name is kept to the end, for the warning), and lines of
// ordinary length with answers of their own.
// Usage: list_bench QUORVALS_DECK [LINES] [RUNS]   (1,000,000 lines, 1 run; in $TMPDIR or /tmp)

#include "BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace quorvals::bench;

namespace {

constexpr double kTarget = 10.0; // the most the tool may take per byte of the list

std::uintmax_t writeList(const std::string& path, int lines, bool shared) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < lines; ++i) {
        if (shared)
            out << "ab\tcd\n";
        else
            out << "word number " << i << "\tanswer " << i << "\n";
    }
    out.close();
    return std::filesystem::file_size(path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s QUORVALS_DECK [LINES] [RUNS]\n", argv[0]);
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string deck = argv[1];
    const int lines = argc > 2 ? std::max(2, std::atoi(argv[2])) : 1'000'000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    std::string pattern = (std::filesystem::temp_directory_path() / "list-bench-XXXXXX").string();
    const std::string root = ::mkdtemp(pattern.data());
    const std::string folder = root + "/deck";

    const std::string small = root + "/two.txt";
    writeList(small, 2, false);
    long base = 0;
    for (int i = 0; i < runs; ++i)
        base = std::max(base, run({deck, "words", "--dry-run", "--quiet", small, folder}));

    std::printf("quorvals-deck words --dry-run, %d lines (worst of %d)   list MB  added MB   "
                "ratio  target       ms\n",
                lines, runs);
    for (const bool shared : {true, false}) {
        const std::string list = root + "/list.txt";
        const double size = double(writeList(list, lines, shared));
        long peak = 0;
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            const auto start = Clock::now();
            // A warning of a million names sharing an answer is not what is measured.
            peak =
                std::max(peak, run({deck, "words", "--dry-run", "--quiet", list, folder}, 0, true));
            times.push_back(millisecondsSince(start));
        }
        const double added = double(peak - base) * 1e3;
        std::printf("%-50s %8.1f %9.1f %7.2f %7.2f %8.0f\n",
                    shared ? "  6-byte lines, one answer shared by all"
                           : "  ordinary lines, an answer each",
                    size / 1e6, added / 1e6, added / size, kTarget, median(times));
        std::filesystem::remove(list);
    }
    std::printf("  (the two-line list's peak, taken off: %.1f MB)\n", base / 1e3);
    std::filesystem::remove_all(root);
    return 0;
}
