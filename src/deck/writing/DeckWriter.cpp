#include "writing/DeckWriter.h"

#include "AtomicFile.h"
#include "cards/AnswerRules.h"
#include "cards/Lookalikes.h"
#include "drawing/DrawingThreads.h"
#include "Folder.h"
#include "PictureFolder.h"
#include "PictureRules.h"
#include "QuizError.h"
#include "scores/ScoreFile.h"
#include "writing/DeckLock.h"
#include "writing/NewFile.h"
#include "writing/TerminalLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <QFileInfo>
#include <QString>
#include <stdexcept>
#include <stdio.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace quorvals {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// How many pictures may be drawn ahead of the one being written, and how many bytes of input
// (images read from a package) their jobs may hold meanwhile: a package's memory is then bounded
// by its largest entry, not by the queue.
constexpr std::size_t kDrawnAhead = 64;
constexpr std::size_t kHeldAhead = std::size_t(4) << 20;
// Once the queue is full, this many are written at one waking: waiting for each picture in
// turn put this thread to sleep and woke it once a picture.
constexpr std::size_t kWrittenAtOnce = 16;

// What a bare "Invalid argument" means when it comes from making a file or a folder.
std::string namedCause(int error) {
    return error == EINVAL ? " (the file system refuses the name)" : std::string();
}

// The temporaries of deck runs that were killed; only while holding the deck lock, so never
// another run's, and never those of the quiz's own saves of scores.txt.
void removeStaleTemporaries(const Folder& folder) {
    std::vector<std::string> stale;
    PictureFolder::list(
        folder, [](const PictureFolder::Entry&) {},
        [&](const PictureFolder::OtherEntry& entry) {
            if (AtomicFile::isTemporary(entry.name) && !ScoreFile::isStaleTemporary(entry.name))
                stale.emplace_back(entry.name);
        });
    for (const std::string& name : stale)
        AtomicFile::removeStaleTemporary(folder, name);
}

} // namespace

struct DeckWriter::Pending {
    std::string where;
    std::string answer;
    std::string label;    // how a refusal before drawing quotes it
    std::string shows;    // what it draws, for a dry run's listing
    std::string refusal;  // when it was refused before drawing
    DrawnPicture encoded; // otherwise
    std::size_t held = 0; // bytes of input its job holds
};

struct DeckWriter::Pipeline {
    std::deque<Pending> pending;
    // Pending pictures that will take a number unless their drawing or writing fails.
    long long drawings = 0;
    std::size_t held = 0;                    // by the pending pictures' jobs
    std::unique_ptr<DrawingThreads> threads; // started with the first picture
};

DeckWriter::DeckWriter(std::string folder, WriteOptions options, SystemCalls calls)
    : FFolder(std::move(folder)), FOptions(options), FPipeline(std::make_unique<Pipeline>()),
      FCalls(std::move(calls)) {
    while (FFolder.size() > 1 && FFolder.back() == '/')
        FFolder.pop_back();
    // By the name's bytes, so that a folder named in any encoding is found.
    struct stat status {};
    const bool exists = ::stat(FFolder.c_str(), &status) == 0;
    if (!exists && ::lstat(FFolder.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        std::string target(4096, '\0');
        const ssize_t length = ::readlink(FFolder.c_str(), target.data(), target.size());
        target.resize(length > 0 ? std::size_t(length) : 0);
        throw std::runtime_error("Cannot create folder \"" + FFolder +
                                 "\": it is a symbolic link to \"" + target +
                                 "\", which does not exist");
    }
    if (exists && !S_ISDIR(status.st_mode))
        throw std::runtime_error("\"" + FFolder + "\" is not a folder");
    if (!exists && !FOptions.dryRun) {
        for (std::filesystem::path missing = FFolder;
             !missing.empty() && !std::filesystem::exists(missing);
             missing = missing.parent_path()) {
            FCreated.push_back(missing.string());
            if (missing == missing.parent_path())
                break;
        }
        std::error_code error;
        std::filesystem::create_directories(FFolder, error);
        if (error)
            throw std::runtime_error("Cannot create folder \"" + FFolder + "\". " +
                                     error.message() + namedCause(error.value()));
        FCreatedFolder = true;
    }
    if (!FOptions.dryRun) {
        FOpenFolder.emplace(FFolder);
        FLock = std::make_unique<DeckLock>(*FOpenFolder);
        removeStaleTemporaries(*FOpenFolder);
    }
    // Numbered under the lock, so that two runs into one folder never take the same numbers.
    if (exists || FCreatedFolder) {
        long long highest = 0;
        PictureFolder::list(FFolder, [&](const PictureFolder::Entry& entry) {
            highest = std::max(highest, pictureNumberOf(entry.name));
            const std::string name(entry.name);
            if (std::count(name.begin(), name.end(), '.') >= 2 && !answerTextOf(name).empty())
                FByAnswer.add(name, true);
        });
        FNextNumber = highest + 1;
    }
    FTerminal = !FOptions.quiet && ::isatty(STDERR_FILENO);
    FStart = FLastProgress = std::chrono::steady_clock::now();
}

DeckWriter::~DeckWriter() {
    // The drawing threads write into the open folder with FCalls: they stop first.
    FPipeline.reset();
    // Also when the run ends in an error before its summary.
    removeCreatedFoldersIfEmpty();
}

void DeckWriter::removeCreatedFoldersIfEmpty() {
    if (FMade > 0 || FCreated.empty())
        return;
    // A run that made nothing leaves nothing behind, not even the folders it made.
    FLock.reset();
    FOpenFolder.reset();
    for (const std::string& created : FCreated)
        ::rmdir(created.c_str());
    FCreated.clear();
}

void DeckWriter::report(const std::string& where, const std::string& label,
                        const std::string& reason) {
    ++FRefused;
    if (FProgressShown)
        clearTerminalLine();
    // Without an answer to quote, the place alone names the card.
    std::fprintf(stderr, "%s: refused%s%s: %s\n", where.c_str(), label.empty() ? "" : " ",
                 label.c_str(), reason.c_str());
    FProgressShown = false;
}

void DeckWriter::queueRefusal(const std::string& where, std::string label,
                              const std::string& reason) {
    if (FDiskFull) {
        ++FNotMade;
        return;
    }
    if (FPipeline->pending.empty())
        report(where, label, reason);
    else
        FPipeline->pending.push_back({where, {}, std::move(label), {}, reason, {}, 0});
}

void DeckWriter::refuse(const std::string& where, std::string_view answer,
                        const std::string& reason) {
    queueRefusal(where, answer.empty() ? std::string() : quotedForMessage(answer), reason);
}

void DeckWriter::refuseEntry(const std::string& where, std::string_view text,
                             const std::string& reason) {
    queueRefusal(where, "entry " + quotedForMessage(text), reason);
}

void DeckWriter::add(const std::string& where, std::string_view given,
                     const std::function<DrawJob()>& prepare, const QString& shows,
                     const std::size_t* held) {
    if (FDiskFull) {
        ++FNotMade;
        return;
    }
    const std::string answer = answerAsMade(given);
    Pipeline& pipeline = *FPipeline;
    // Numbered as if every picture before it will be written.
    auto reason = answerRefusal(answer, FNextNumber + pipeline.drawings);
    if (reason && pipeline.drawings > 0) {
        // Only the length of the name depends on the number, and a picture before this one
        // that fails leaves its number to the next: settle them before refusing.
        flush();
        reason = answerRefusal(answer, FNextNumber);
    }
    if (reason) {
        refuse(where, answer, *reason);
        return;
    }
    if (!pipeline.threads)
        pipeline.threads = std::make_unique<DrawingThreads>();
    // One line a picture in the listing, whatever the text holds; only a dry run lists.
    std::string listed;
    if (FOptions.dryRun) {
        QString line = shows;
        for (QChar& c : line)
            if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                c == QChar::ParagraphSeparator)
                c = u' ';
        listed = line.toStdString();
    }
    pipeline.pending.push_back(
        {where,
         answer,
         {},
         std::move(listed),
         {},
         pipeline.threads->submit(prepare(), FOptions.dryRun, FOptions.lookalikes,
                                  FOpenFolder ? &*FOpenFolder : nullptr, &FCalls),
         held ? *held : 0});
    ++pipeline.drawings;
    pipeline.held += pipeline.pending.back().held;
    if (pipeline.pending.size() > kDrawnAhead) {
        // The last of the batch is drawn last, as the threads take them in order.
        for (std::size_t i = kWrittenAtOnce; i-- > 0;)
            if (pipeline.pending[i].encoded.valid()) {
                pipeline.pending[i].encoded.wait();
                break;
            }
        for (std::size_t i = 0; i < kWrittenAtOnce; ++i)
            commitFirst();
    }
    while (pipeline.held > kHeldAhead && pipeline.pending.size() > 1)
        commitFirst();
}

void DeckWriter::commitFirst() {
    Pending pending = std::move(FPipeline->pending.front());
    FPipeline->pending.pop_front();
    FPipeline->held -= pending.held;
    if (pending.encoded.valid())
        --FPipeline->drawings;
    commit(pending);
}

void DeckWriter::flush() {
    while (!FPipeline->pending.empty())
        commitFirst();
}

void DeckWriter::commit(Pending& pending) {
    if (FDiskFull) {
        ++FNotMade;
        return;
    }
    if (!pending.encoded.valid()) {
        report(pending.where, pending.label, pending.refusal);
        return;
    }
    Encoded encoded = pending.encoded.get();
    if (encoded.refusal) {
        report(pending.where, quotedForMessage(pending.answer), *encoded.refusal);
        return;
    }
    // Never longer than when it was accepted: numbers only fall back when a picture fails.
    const std::string name = pictureName(FNextNumber, pending.answer);
    if (FOptions.dryRun) {
        std::printf("%s/%s%s%s\n", FFolder.c_str(), name.c_str(), pending.shows.empty() ? "" : "  ",
                    pending.shows.c_str());
    } else {
        try {
            writeNewFileWhole(*FOpenFolder, name, encoded.bytes, std::move(encoded.file), FCalls);
        } catch (const QuizError& error) {
            // A full disk fails every picture after it the same way: one message says it all.
            if (error.systemError() == ENOSPC || error.systemError() == EDQUOT)
                FDiskFull = error.what();
            else
                report(pending.where, quotedForMessage(pending.answer),
                       error.what() + namedCause(error.systemError()));
            return;
        }
    }
    FByAnswer.add(name, false);
    if (FOptions.lookalikes)
        FByPicture.emplace_back(encoded.hash, name);
    ++FNextNumber;
    ++FMade;
    showProgress(false);
}

void DeckWriter::showProgress(bool last) {
    if (!FTerminal)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!last && now - FLastProgress < kProgressInterval)
        return;
    FLastProgress = now;
    const double seconds = std::chrono::duration<double>(now - FStart).count();
    std::fprintf(stderr, "%s%d of %d, %.0f a second", kClearLine, FMade + FRefused, FTotal,
                 seconds > 0 ? (FMade + FRefused) / seconds : 0.0);
    FProgressShown = true;
}

void DeckWriter::SharedAnswers::add(const std::string& name, bool before) {
    const bool bitmap = name.ends_with(".bmp");
    const std::size_t kept = name.size() - (bitmap ? 4 : 0);
    // A name is at most a few hundred bytes, and each block holds it whole.
    if (FNames.empty() || FNames.back().size() + kept + 1 > FNames.back().capacity()) {
        FNames.emplace_back();
        FNames.back().reserve(std::max<std::size_t>(1u << kBlockBits, kept + 1));
    }
    std::string& block = FNames.back();
    const std::uint64_t place = std::uint64_t(FNames.size() - 1) << kBlockBits | block.size();
    FPictures.push_back({std::hash<std::string>()(comparedFormOf(answerTextOf(name))),
                         place << 2 | (bitmap ? 2 : 0) | (before ? 1 : 0)});
    block.append(name, 0, kept).push_back('\0');
}

void DeckWriter::SharedAnswers::forEachShared(
    const std::function<void(const std::string&, std::span<const Picture>)>& shared) {
    const auto answerOf = [this](const Picture& picture) {
        return comparedFormOf(answerTextOf(nameOf(picture)));
    };
    // Places grow as pictures are added, so this keeps each answer's pictures in their order
    // without the buffer a stable sort takes.
    std::sort(FPictures.begin(), FPictures.end(), [](const Picture& a, const Picture& b) {
        return std::tie(a.hash, a.place) < std::tie(b.hash, b.place);
    });
    struct Group {
        std::string answer;
        std::size_t first, size;
    };
    std::vector<Group> groups;
    for (auto first = FPictures.begin(); first != FPictures.end();) {
        const auto last = std::find_if(first, FPictures.end(),
                                       [&](const Picture& p) { return p.hash != first->hash; });
        // Answers whose hashes meet are told apart here, each kept together in its order.
        for (auto begin = first; last - begin > 1;) {
            const std::string answer = answerOf(*begin);
            const auto same = [&](const Picture& p) { return answerOf(p) == answer; };
            const auto end = std::all_of(begin + 1, last, same)
                                 ? last
                                 : std::stable_partition(begin + 1, last, same);
            if (end - begin > 1)
                groups.push_back(
                    {answer, std::size_t(begin - FPictures.begin()), std::size_t(end - begin)});
            begin = end;
        }
        first = last;
    }
    std::sort(groups.begin(), groups.end(),
              [](const Group& a, const Group& b) { return a.answer < b.answer; });
    for (const Group& group : groups)
        shared(group.answer, std::span(FPictures).subspan(group.first, group.size));
}

void DeckWriter::warnOfSharedAnswers() {
    // A reading deck's homophones are kept, and counted in one note rather than warned of.
    std::size_t homophones = 0;
    FByAnswer.forEachShared([&](const std::string& answer, auto pictures) {
        if (std::all_of(pictures.begin(), pictures.end(), SharedAnswers::before))
            return;
        if (FOptions.answersShared) {
            ++homophones;
            return;
        }
        std::fprintf(stderr, "warning: the answer %s is shared by ",
                     quotedForMessage(answer).c_str());
        for (std::size_t i = 0; i < pictures.size(); ++i)
            std::fprintf(stderr, "%s%s%s", i ? ", " : "", FByAnswer.nameOf(pictures[i]).c_str(),
                         SharedAnswers::before(pictures[i]) ? " (already in the folder)" : "");
        std::fputc('\n', stderr);
    });
    if (homophones > 0 && !FOptions.quiet)
        std::fprintf(stderr,
                     "note: %zu %s shared by several pictures, as readings are, and kept: the quiz "
                     "takes any of them (quorvals-deck check names them)\n",
                     homophones, homophones == 1 ? "answer is" : "answers are");
}

void DeckWriter::warnOfLookalikes() {
    for (const std::string& names : lookalikeGroups(std::move(FByPicture)))
        std::fprintf(stderr,
                     "warning: %s are the same image asking for different answers: the learner "
                     "cannot tell which is wanted\n",
                     names.c_str());
}

int DeckWriter::finish() {
    flush();
    if (FProgressShown)
        clearTerminalLine();
    warnOfSharedAnswers();
    warnOfLookalikes();
    if (FMade > 0 && !FOptions.dryRun) {
        // One flush for the whole run: each picture on its own would cost a disk round trip.
        if (const Folder folder(FFolder); folder.fd() >= 0)
            ::syncfs(folder.fd());
    }
    if (FDiskFull) {
        ++FNotMade; // the picture that met the full disk
        std::fprintf(stderr, "%s\nThe disk is full: made %d picture%s in %s, %d not made\n",
                     FDiskFull->c_str(), FMade, FMade == 1 ? "" : "s", FFolder.c_str(), FNotMade);
    }
    removeCreatedFoldersIfEmpty();
    FLock.reset();
    if (!FOptions.quiet) {
        const std::string refusedText =
            (FRefused ? ", refused " + std::to_string(FRefused) : std::string()) +
            (FNote.empty() ? std::string() : "; " + FNote);
        if (FMade == 0)
            std::printf("%s nothing in %s%s\n", FOptions.dryRun ? "Would make" : "Made",
                        FFolder.c_str(), refusedText.c_str());
        else
            std::printf("%s %d picture%s in %s (numbers %lld to %lld)%s\n",
                        FOptions.dryRun ? "Would make" : "Made", FMade, FMade == 1 ? "" : "s",
                        FFolder.c_str(), FNextNumber - FMade, FNextNumber - 1, refusedText.c_str());
    }
    return FRefused || FDiskFull ? 1 : 0;
}

} // namespace quorvals
