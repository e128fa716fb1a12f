/*
 * Streams a bzip2 file through libbzip2 in fixed-size chunks and passes each decompressed line to
 * a callback. forEachBzip2Line reads compressed bytes into one buffer and decompresses them into
 * another. It feeds each output piece to a LineSplitter, which joins pieces across chunk borders
 * and delivers whole lines. When a stream ends, a fresh Decompressor takes over the unread input,
 * so concatenated streams read as one file. Read and format errors become std::runtime_error
 * naming the path.
 */
#include "Bzip2Lines.h"

#include <algorithm>
#include <bzlib.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace quorvals {
namespace {

// The size of both the compressed input buffer and the decompressed output buffer.
constexpr std::size_t kChunkSize = 256 * 1024;
// The longest line of the Unihan files is under a kilobyte.
constexpr std::size_t kMaxLine = 64 * 1024;

// Every error message begins with the file's path.
[[noreturn]] void fail(const std::string& path, const std::string& reason) {
    throw std::runtime_error(path + ": " + reason);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

class Decompressor {
public:
    // libbzip2's arguments select no diagnostic output and the normal, not the small-memory,
    // algorithm; a failed init is reported as bad_alloc.
    Decompressor() {
        if (BZ2_bzDecompressInit(&FStream, 0, 0) != BZ_OK)
            throw std::bad_alloc();
    }
    ~Decompressor() { BZ2_bzDecompressEnd(&FStream); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    bz_stream& stream() { return FStream; }

private:
    bz_stream FStream{};
};

// Splits decompressed bytes into lines; a line may span any number of pieces.
class LineSplitter {
public:
    LineSplitter(const std::string& path, const std::function<void(std::string_view)>& onLine)
        : FPath(path), FOnLine(onLine) {}

    void feed(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t end = bytes.find('\n');
            // A damaged or hostile file may run on without a line end; no real line comes near.
            if (FPartial.size() + std::min(end, bytes.size()) > kMaxLine)
                fail(FPath, "a line is longer than " + std::to_string(kMaxLine) +
                                " bytes, which no line of the database is: the file is damaged");
            if (end == std::string_view::npos) {
                FPartial.append(bytes);
                return;
            }
            // With no pending piece, the line is delivered straight from the input view without
            // copying; otherwise the pieces are first joined in FPartial.
            if (FPartial.empty()) {
                deliver(bytes.substr(0, end));
            } else {
                FPartial.append(bytes.substr(0, end));
                deliver(FPartial);
                FPartial.clear();
            }
            bytes.remove_prefix(end + 1);
        }
    }
    void finish() {
        if (!FPartial.empty())
            deliver(FPartial);
    }

private:
    void deliver(std::string_view line) {
        // A "\r\n" line end also loses its carriage return.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        FOnLine(line);
    }

    // These are references, so the splitter must not outlive the path and callback it was built
    // with; in forEachBzip2Line both do outlive it.
    const std::string& FPath;
    const std::function<void(std::string_view)>& FOnLine;
    std::string FPartial;
};

} // namespace

void forEachBzip2Line(const std::string& path,
                      const std::function<void(std::string_view)>& onLine) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
    if (!file)
        fail(path, std::strerror(errno));

    std::vector<char> input(kChunkSize);
    std::vector<char> output(kChunkSize);
    LineSplitter lines(path, onLine);
    auto decompressor = std::make_unique<Decompressor>();
    bool inStream = false; // a stream has begun and its end is not yet reached
    bool anyStream = false;
    bool endOfFile = false;
    for (;;) {
        bz_stream& stream = decompressor->stream();
        // New input is read only after the decompressor has consumed all of the previous chunk.
        if (stream.avail_in == 0 && !endOfFile) {
            const std::size_t got = std::fread(input.data(), 1, input.size(), file.get());
            if (std::ferror(file.get()))
                fail(path, std::strerror(errno));
            endOfFile = got == 0;
            stream.next_in = input.data();
            stream.avail_in = static_cast<unsigned>(got);
        }
        // Reading stops only between streams, with all input used. If no stream has ended by then,
        // the file held no bzip2 data.
        if (endOfFile && stream.avail_in == 0 && !inStream) {
            if (!anyStream)
                fail(path, "the file is empty");
            break;
        }
        inStream = true;
        stream.next_out = output.data();
        stream.avail_out = static_cast<unsigned>(output.size());
        const int status = BZ2_bzDecompress(&stream);
        if (status == BZ_DATA_ERROR_MAGIC && !anyStream)
            fail(path, "the file is not bzip2-compressed");
        if (status == BZ_MEM_ERROR)
            throw std::bad_alloc();
        if (status != BZ_OK && status != BZ_STREAM_END)
            fail(path, "the bzip2 data is damaged");
        const std::size_t produced = output.size() - stream.avail_out;
        lines.feed({output.data(), produced});
        if (status == BZ_STREAM_END) {
            // Parallel compressors write one stream after another; read on as bzip2 does.
            inStream = false;
            anyStream = true;
            // The bytes left after the stream's end still point into `input`, which stays alive,
            // so the next decompressor continues from them.
            char* const rest = stream.next_in;
            const unsigned restSize = stream.avail_in;
            decompressor = std::make_unique<Decompressor>();
            decompressor->stream().next_in = rest;
            decompressor->stream().avail_in = restSize;
        } else if (endOfFile && stream.avail_in == 0 && produced == 0) {
            fail(path, "the file is cut short");
        }
    }
    // A last line without a trailing newline is delivered here.
    lines.finish();
}

} // namespace quorvals
