#pragma once

#include "AtomicFile.h"
#include "drawing/Drawing.h"
#include "Folder.h"
#include "SystemCalls.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvals {

// A picture encoded as its file's bytes, or why it could not be drawn.
struct Encoded {
    std::string bytes;
    std::optional<std::string> refusal;
    std::uint64_t hash = 0; // pictureHash of the pixels, when asked for
    UnnamedFile file;       // the bytes written, when a folder was given
};

// Threads that draw and encode pictures, first come first served. They keep running for the
// whole deck, so each loads its fonts once.
class DrawingThreads {
public:
    DrawingThreads();
    ~DrawingThreads();
    DrawingThreads(const DrawingThreads&) = delete;
    DrawingThreads& operator=(const DrawingThreads&) = delete;

    // A blank picture is refused; a dry run encodes nothing. `hash`: the pixels' hash is taken.
    // Given a folder, the bytes are also written there as an unnamed file, with `calls`; both
    // must outlive the job.
    std::future<Encoded> submit(DrawJob job, bool dryRun, bool hash = false,
                                const Folder* folder = nullptr, const SystemCalls* calls = nullptr);

private:
    void work();

    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<std::packaged_task<Encoded()>> FJobs;
    bool FStopping = false;
    std::vector<std::thread> FThreads;
};

} // namespace quorvals
