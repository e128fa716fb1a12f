#include "drawing/DrawingThreads.h"

#include "BmpEncoder.h"
#include "cards/Lookalikes.h"
#include "writing/NewFile.h"

#include <algorithm>
#include <cstring>

namespace quorvals {

bool isBlankPicture(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    // The size asked once: QImage's accessors are calls into Qt, not inlined.
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // A row at a time, two pixels a step, without a branch a pixel: white has every colour
        // bit set.
        std::uint64_t pairs = ~std::uint64_t(0);
        int x = 0;
        for (; x + 2 <= width; x += 2) {
            std::uint64_t two = 0;
            std::memcpy(&two, row + x, sizeof two);
            pairs &= two;
        }
        QRgb all = QRgb(pairs) & QRgb(pairs >> 32);
        for (; x < width; ++x)
            all &= row[x];
        if ((all & 0xFFFFFF) != 0xFFFFFF)
            return false;
    }
    return true;
}

Encoded encode(const Drawing& drawing, bool dryRun, bool hash, const Folder* folder,
               const SystemCalls* calls) {
    Encoded encoded;
    if (const auto* reason = std::get_if<std::string>(&drawing)) {
        encoded.refusal = *reason;
        return encoded;
    }
    const QImage image = std::get<QImage>(drawing).convertToFormat(QImage::Format_RGB32);
    if (isBlankPicture(image)) {
        encoded.refusal = "the picture would be blank: every pixel is the white background";
        return encoded;
    }
    if (hash)
        encoded.hash = pictureHash(image);
    if (!dryRun)
        encoded.bytes =
            encodeBmp(image.width(), image.height(),
                      std::span(reinterpret_cast<const std::uint32_t*>(image.constBits()),
                                std::size_t(image.width()) * std::size_t(image.height())));
    // Written here, on as many threads as draw: the thread that names the files in order only
    // links each in.
    if (!dryRun && folder) {
        encoded.file = UnnamedFile::write(*folder, encoded.bytes, *calls);
        // Freed here, by the thread that made them, unless the file lacks them: held until the
        // writing thread names the file, the queue's bytes took megabytes, and freeing them
        // there contended for this thread's allocator.
        if (encoded.file.fd() >= 0 && encoded.file.error() == 0)
            std::string().swap(encoded.bytes);
    }
    return encoded;
}

DrawingThreads::DrawingThreads() {
    // One a core: the thread that writes mostly waits on them or on the disk, so it needs no
    // core of its own. Beyond three, the writing thread and the disk are what limit.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    // Started with the signals held, which they inherit: Ctrl-C then always reaches the
    // thread that writes, and waits there until the file in hand is whole.
    const SignalsHeld held;
    for (unsigned i = 0; i < std::min(cores, 3u); ++i)
        FThreads.emplace_back([this] { work(); });
}

DrawingThreads::~DrawingThreads() {
    {
        const std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    for (std::thread& thread : FThreads)
        thread.join();
}

void DrawnPicture::wait() const {
    std::unique_lock lock(FState->mutex);
    FState->done.wait(lock, [this] { return FState->ready; });
}

Encoded DrawnPicture::get() {
    wait();
    const std::shared_ptr<State> state = std::move(FState);
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(state->value);
}

DrawnPicture DrawingThreads::submit(DrawJob job, bool dryRun, bool hash, const Folder* folder,
                                    const SystemCalls* calls) {
    DrawnPicture result;
    result.FState = std::make_shared<DrawnPicture::State>();
    {
        const std::lock_guard lock(FMutex);
        FJobs.push_back({std::move(job), dryRun, hash, folder, calls, result.FState});
    }
    FWake.notify_one();
    return result;
}

void DrawingThreads::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(FMutex);
            FWake.wait(lock, [this] { return FStopping || !FJobs.empty(); });
            if (FJobs.empty())
                return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
        }
        Encoded value;
        std::exception_ptr error;
        try {
            value = encode(job.draw(), job.dryRun, job.hash, job.folder, job.calls);
        } catch (...) {
            error = std::current_exception();
        }
        DrawnPicture::State& result = *job.result;
        {
            const std::lock_guard lock(result.mutex);
            result.value = std::move(value);
            result.error = error;
            result.ready = true;
        }
        // No system call unless the writing thread waits for this one.
        result.done.notify_all();
    }
}

} // namespace quorvals
