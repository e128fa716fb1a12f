#pragma once

#include "drawing/Drawing.h"
#include "Folder.h"
#include "SystemCalls.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QImage>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvals {

class DeckLock;

struct WriteOptions {
    bool dryRun = false;
    bool quiet = false;
    // A reading deck's homophones share answers by nature: one note counts them, no warning.
    bool answersShared = false;
    // Pictures from images: warn of one image that asks for different answers.
    bool lookalikes = false;
};

// Adds pictures to a deck folder as N.answer.bmp, numbering on from the folder's highest number.
// Answers are made as answerAsMade makes them. Refusals are reported on standard error with the
// input's place; a picture that would be blank (every pixel the white background) is refused;
// answers that two pictures share, in the run or with pictures already in the folder, are
// warned of. Nothing existing is replaced.
class DeckWriter {
public:
    // Creates the folder unless this is a dry run, and removes it again, with the folders made
    // for it, when the run makes nothing in it. Throws std::runtime_error when it cannot.
    DeckWriter(std::string folder, WriteOptions options, SystemCalls calls = SystemCalls::real());

    // How many pictures the run will try, for the progress line.
    void setTotal(int total) {
        FTotal = total;
        FByAnswer.reserve(std::size_t(std::max(total, 0)));
    }
    DeckWriter(const DeckWriter&) = delete;
    DeckWriter& operator=(const DeckWriter&) = delete;
    ~DeckWriter();
    // `where` names the input ("words.txt:3"); `prepare` runs at once, in the order of the
    // calls, and only for an answer that is accepted. The job it returns draws on other
    // threads while earlier pictures are written; files, numbers and messages come out in the
    // order of the calls all the same. `shows` is what the picture draws, for a dry run's listing.
    // `held`, when given, is read once `prepare` has run: the bytes of input its job holds until
    // it is drawn, which bound how far ahead pictures are drawn.
    void add(const std::string& where, std::string_view given,
             const std::function<DrawJob()>& prepare, const QString& shows = {},
             const std::size_t* held = nullptr);
    void refuse(const std::string& where, std::string_view answer, const std::string& reason);
    // A refusal that quotes the entry's text, for an entry whose answer is missing.
    void refuseEntry(const std::string& where, std::string_view text, const std::string& reason);
    // Told at the end of the summary line: a choice the run made that the user should know of.
    void setNote(std::string note) { FNote = std::move(note); }
    // Writes and reports everything added so far; call it before printing anything else.
    void flush();
    // Flushes, makes what was written durable, prints the summary; the exit status: 1 when
    // anything was refused or failed.
    int finish();

    int made() const { return FMade; }

private:
    struct Pending;
    struct Pipeline;

    void report(const std::string& where, const std::string& label, const std::string& reason);
    void queueRefusal(const std::string& where, std::string label, const std::string& reason);
    void commit(Pending& pending);
    void warnOfSharedAnswers();
    void warnOfLookalikes();
    void removeCreatedFoldersIfEmpty();
    void commitFirst();
    void showProgress(bool last);

    std::string FFolder;
    std::vector<std::string> FCreated; // the folders this run created, deepest first
    WriteOptions FOptions;
    std::string FNote;
    // Every picture's name, each marked when it was there before the run, kept by the hash of
    // its answer as the quiz compares it: a few bytes a picture, for lists of millions.
    class SharedAnswers {
    public:
        struct Picture {
            std::uint64_t hash;
            // Where the name is in FNames (block and offset), shifted; the next bit: the name
            // ends in ".bmp", which is not kept; the lowest bit: it was there before the run.
            std::uint64_t place;
        };
        void reserve(std::size_t pictures) { FPictures.reserve(pictures); }
        void add(const std::string& name, bool before);
        // Calls `shared` for each answer that two or more pictures share, in the order of the
        // answers, with its pictures in the order they were added.
        void forEachShared(
            const std::function<void(const std::string& answer, std::span<const Picture>)>& shared);
        std::string nameOf(const Picture& picture) const {
            const std::uint64_t place = picture.place >> 2;
            return FNames[place >> kBlockBits].data() + (place & ((1u << kBlockBits) - 1)) +
                   std::string(picture.place & 2 ? ".bmp" : "");
        }
        static bool before(const Picture& picture) { return picture.place & 1; }

    private:
        std::vector<Picture> FPictures;
        // Blocks of names, each name ending in a NUL: no block is ever copied to grow, as one
        // string of millions of names would be.
        static constexpr unsigned kBlockBits = 20;
        std::vector<std::string> FNames;
    };
    SharedAnswers FByAnswer;
    std::vector<std::pair<std::uint64_t, std::string>> FByPicture; // with lookalikes watched
    long long FNextNumber = 1;
    int FTotal = 0;
    int FMade = 0;
    int FRefused = 0;
    bool FProgressShown = false;
    bool FTerminal = false;
    std::chrono::steady_clock::time_point FStart;
    std::chrono::steady_clock::time_point FLastProgress;
    std::unique_ptr<Pipeline> FPipeline; // what is added and not yet written, in order
    std::optional<Folder> FOpenFolder;   // unless this is a dry run
    std::unique_ptr<DeckLock> FLock;
    bool FCreatedFolder = false;
    std::optional<std::string> FDiskFull; // the message of the first write that found it full
    int FNotMade = 0;                     // pictures not tried once the disk was full
    SystemCalls FCalls;
};

} // namespace quorvals
