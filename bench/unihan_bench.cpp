// Measures reading the Unihan database into ranked Chinese characters against its floor: only
// decompressing the same two files, side by side on two threads as the reader does.
// Both as wall time and as processor time (of both threads), which other load on the machine
// changes less.
// Usage: unihan_bench [folder]   (default /usr/share/unicode)

#include "ChineseCharacters.h"

#include <algorithm>
#include <bzlib.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

using namespace quorvals;
using Clock = std::chrono::steady_clock;

namespace {

void decompressOnly(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    int error = BZ_OK;
    BZFILE* bz = BZ2_bzReadOpen(&error, file, 0, 0, nullptr, 0);
    std::vector<char> buffer(256 * 1024);
    while (error == BZ_OK)
        BZ2_bzRead(&error, bz, buffer.data(), static_cast<int>(buffer.size()));
    BZ2_bzReadClose(&error, bz);
    std::fclose(file);
}

double processorMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Times {
    double wall;
    double processor;
};

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

struct Samples {
    std::vector<double> wall;
    std::vector<double> processor;

    void measure(const std::function<void()>& work) {
        const auto start = Clock::now();
        const double startProcessor = processorMilliseconds();
        work();
        processor.push_back(processorMilliseconds() - startProcessor);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
};

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/usr/share/unicode";
    std::size_t count = 0;
    const auto read = [&] { count = rankedChineseCharacters(folder).size(); };
    const auto decompress = [&] {
        std::thread otherMappings(decompressOnly, folder + "/Unihan_OtherMappings.txt.bz2");
        decompressOnly(folder + "/Unihan_Readings.txt.bz2");
        otherMappings.join();
    };
    // Taken in turns, so that load from elsewhere falls on both alike.
    Samples reader;
    Samples floor;
    for (int i = 0; i < 7; ++i) {
        reader.measure(read);
        floor.measure(decompress);
    }
    const Times readerTimes{median(reader.wall), median(reader.processor)};
    const Times floorTimes{median(floor.wall), median(floor.processor)};
    std::printf("%-30s %10s %12s %12s %7s\n", "measure", "characters", "reader ms", "floor ms",
                "ratio");
    std::printf("%-30s %10zu %12.1f %12.1f %7.2f\n", "unihan: ranked, wall", count,
                readerTimes.wall, floorTimes.wall, readerTimes.wall / floorTimes.wall);
    std::printf("%-30s %10zu %12.1f %12.1f %7.2f\n", "unihan: ranked, processor", count,
                readerTimes.processor, floorTimes.processor,
                readerTimes.processor / floorTimes.processor);
}
