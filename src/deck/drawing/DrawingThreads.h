#pragma once

#include "AtomicFile.h"
#include "drawing/Drawing.h"
#include "Folder.h"
#include "SystemCalls.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvals {

// A picture encoded as its file's bytes, or why it could not be drawn.
struct Encoded {
    std::string bytes; // none once the file holds them
    std::optional<std::string> refusal;
    std::uint64_t hash = 0; // pictureHash of the pixels, when asked for
    UnnamedFile file;       // the bytes written, when a folder was given
};

// A picture being drawn, as std::future would hold it. Setting a std::future's value ends in
// pthread_once, which makes a system call to wake waiters whether or not any wait: once for
// every picture.
class DrawnPicture {
public:
    bool valid() const { return FState != nullptr; }
    void wait() const;
    // Waits, then gives the picture or throws what its drawing threw; once only.
    Encoded get();

private:
    friend class DrawingThreads;
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool ready = false;
        Encoded value;
        std::exception_ptr error;
    };
    std::shared_ptr<State> FState;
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
    DrawnPicture submit(DrawJob job, bool dryRun, bool hash = false, const Folder* folder = nullptr,
                        const SystemCalls* calls = nullptr);

private:
    struct Job {
        DrawJob draw;
        bool dryRun = false;
        bool hash = false;
        const Folder* folder = nullptr;
        const SystemCalls* calls = nullptr;
        std::shared_ptr<DrawnPicture::State> result;
    };

    void work();

    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<Job> FJobs;
    bool FStopping = false;
    std::vector<std::thread> FThreads;
};

} // namespace quorvals
