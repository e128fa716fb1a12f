#include "DeckWriter.h"

#include "AtomicFile.h"
#include "BmpEncoder.h"
#include "Folder.h"
#include "PictureFolder.h"
#include "PictureRules.h"
#include "QuizError.h"
#include "scores/ScoreFile.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <mutex>
#include <QFileInfo>
#include <QString>
#include <QStringDecoder>
#include <set>
#include <stdexcept>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace quorvals {
namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// How many pictures may be drawn ahead of the one being written.
constexpr std::size_t kDrawnAhead = 64;

std::string pictureName(long long number, std::string_view answer) {
    return std::to_string(number) + "." + std::string(answer) + ".bmp";
}

} // namespace

std::optional<std::string> answerRefusal(std::string_view answer, long long number) {
    if (answer.empty())
        return "the answer is empty";
    if (answer.find('/') != std::string_view::npos)
        return "the answer holds \"/\", which no file name can";
    if (answer.find('\0') != std::string_view::npos)
        return "the answer holds a NUL byte, which no file name can";
    if (!canHaveScoreLine(answer))
        return answer.find_first_of("\r\n") != std::string_view::npos
                   ? "the answer holds a line break; scores.txt could not keep its score"
                   : "the answer holds \"=\"; scores.txt could not keep its score";
    if (const auto problem = answerCharacterProblem(answer))
        return *problem;
    if (answerTextOf(pictureName(number, answer)) != answer)
        return "the answer holds \".\"; the quiz would ask only for the text before it";
    if (const std::size_t size = pictureName(number, answer).size(); size > kMaxNameBytes)
        return "the picture name would be " + std::to_string(size) + " bytes, longer than " +
               std::to_string(kMaxNameBytes);
    return std::nullopt;
}

namespace {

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

// Runs into one folder take turns, so that they never number two pictures alike. The lock is
// a file of the user's runtime folder named by the deck folder's identity, not a file in the deck
// (a killed run would leave it there), nor the folder itself, which the quiz holds while it plays
// and a deck may grow meanwhile. Where no such file can be had, runs go unlocked as before.
class DeckWriter::DeckLock {
public:
    explicit DeckLock(const Folder& folder) {
        struct stat status {};
        if (::fstat(folder.fd(), &status) != 0)
            return;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        char name[96];
        std::snprintf(name, sizeof name, "/quorvals-deck-%llx-%llx.lock",
                      static_cast<unsigned long long>(status.st_dev),
                      static_cast<unsigned long long>(status.st_ino));
        const std::string path =
            (runtime && runtime[0] == '/' ? runtime : "/tmp") + std::string(name);
        FFd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (FFd < 0)
            return;
        if (::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
            std::fprintf(stderr, "Waiting for another quorvals-deck run into %s...\n",
                         folder.path().c_str());
            while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~DeckLock() {
        if (FFd >= 0)
            ::close(FFd);
    }
    DeckLock(const DeckLock&) = delete;
    DeckLock& operator=(const DeckLock&) = delete;

private:
    int FFd = -1;
};

namespace {

std::string codePointName(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", unsigned(c));
    return name;
}

// The text of UTF-8 bytes, a byte order mark in front kept as the character it is.
QString textOfUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

bool isInvisible(char32_t c) {
    // Format characters and separators that show nothing; the zero-width joiner and non-joiner
    // are left alone, as some scripts and emoji need them.
    return c == 0xAD || c == 0x34F || c == 0x61C || c == 0x180E || c == 0x200B || c == 0x200E ||
           c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
           (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

} // namespace

std::optional<std::string> answerCharacterProblem(std::string_view answer) {
    const QByteArray bytes(answer.data(), qsizetype(answer.size()));
    if (!bytes.isValidUtf8())
        return std::nullopt;
    for (const char32_t c : textOfUtf8(bytes).toUcs4()) {
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F))
            return "the answer holds the control character " + codePointName(c) +
                   ", which no one can type";
        if (isInvisible(c))
            return "the answer holds the invisible character " + codePointName(c) +
                   ", which no one can see or type";
        if (c != ' ' && QChar::category(c) == QChar::Separator_Space)
            return "the answer holds the space " + codePointName(c) +
                   ", which a typed plain space does not match";
    }
    return std::nullopt;
}

std::string answerAsMade(std::string_view answer) {
    const QByteArray bytes(answer.data(), qsizetype(answer.size()));
    if (!bytes.isValidUtf8())
        return std::string(answer);
    QString text = textOfUtf8(bytes);
    for (QChar& c : text)
        if (c.category() == QChar::Separator_Space)
            c = ' ';
    return text.trimmed().toStdString();
}

std::string quotedForMessage(std::string_view text) {
    constexpr qsizetype kLongest = 60;
    QString line =
        QString::fromUtf8(text.data(), qsizetype(std::min<std::size_t>(text.size(), 1000)));
    line.replace('\n', ' ').replace('\r', ' ');
    // Control characters are shown, never sent to the terminal.
    for (QChar& c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar(char16_t(c.unicode() == 0x7F ? 0x2421 : 0x2400 + c.unicode()));
    if (text.size() > 1000 || line.size() > kLongest)
        line = line.left(kLongest - 1) + QChar(0x2026);
    return "\"" + line.toStdString() + "\"";
}

std::uint64_t pictureHash(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::uint64_t hash = std::hash<std::string_view>()(std::to_string(image.width()) + "x" +
                                                       std::to_string(image.height()));
    for (int y = 0; y < image.height(); ++y)
        hash = hash * 0x100000001B3ull ^ std::hash<std::string_view>()(std::string_view(
                                             reinterpret_cast<const char*>(image.constScanLine(y)),
                                             std::size_t(image.width()) * 4));
    return hash;
}

std::vector<std::string>
lookalikeGroups(std::vector<std::pair<std::uint64_t, std::string>> pictures) {
    std::vector<std::size_t> order(pictures.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return pictures[a].first < pictures[b].first;
    });
    std::vector<std::pair<std::size_t, std::string>> groups; // by the first picture's place
    for (std::size_t start = 0, end = 0; start < order.size(); start = end) {
        const std::uint64_t hash = pictures[order[start]].first;
        std::set<std::string> answers;
        std::string names;
        for (end = start; end < order.size() && pictures[order[end]].first == hash; ++end) {
            const std::string& name = pictures[order[end]].second;
            answers.insert(comparedFormOf(answerTextOf(name)));
            names += (names.empty() ? "" : ", ") + name;
        }
        if (answers.size() > 1)
            groups.emplace_back(order[start], std::move(names));
    }
    std::sort(groups.begin(), groups.end());
    std::vector<std::string> lines;
    for (auto& [first, names] : groups)
        lines.push_back(std::move(names));
    return lines;
}

bool isBlankPicture(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0xFFFFFF) != 0xFFFFFF)
                return false;
    }
    return true;
}

long long pictureNumberOf(std::string_view name) {
    const std::string_view digits = name.substr(0, name.find('.'));
    if (digits.empty() || digits.size() > 18 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return -1;
    return std::stoll(std::string(digits));
}

long long highestPictureNumber(const std::string& folder) {
    long long highest = 0;
    PictureFolder::list(folder, [&](const PictureFolder::Entry& entry) {
        highest = std::max(highest, pictureNumberOf(entry.name));
    });
    return highest;
}

namespace {

// Holds Ctrl-C and termination back while one file is written, so that they never leave a
// temporary file behind; they take effect as soon as it is whole.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &FBefore);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &FBefore, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t FBefore;
};

// A picture encoded as its file's bytes, or why it could not be drawn.
struct Encoded {
    std::string bytes;
    std::optional<std::string> refusal;
    std::uint64_t hash = 0; // of the pixels, when asked for
};

Encoded encode(const Drawing& drawing, bool dryRun, bool hash) {
    if (const auto* reason = std::get_if<std::string>(&drawing))
        return {{}, *reason};
    const QImage image = std::get<QImage>(drawing).convertToFormat(QImage::Format_RGB32);
    if (isBlankPicture(image))
        return {{}, "the picture would be blank: every pixel is the white background"};
    Encoded encoded;
    if (hash)
        encoded.hash = pictureHash(image);
    if (!dryRun)
        encoded.bytes =
            encodeBmp(image.width(), image.height(),
                      std::span(reinterpret_cast<const std::uint32_t*>(image.constBits()),
                                std::size_t(image.width()) * std::size_t(image.height())));
    return encoded;
}

// Threads that draw and encode pictures, first come first served. They keep running for the
// whole deck, so each loads its fonts once.
class DrawingThreads {
public:
    DrawingThreads() {
        // One a core: the thread that writes mostly waits on them or on the disk, so it needs no
        // core of its own. Beyond three, the writing thread and the disk are what limit.
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        // Started with the signals held, which they inherit: Ctrl-C then always reaches the
        // thread that writes, and waits there until the file in hand is whole.
        const SignalsHeld held;
        for (unsigned i = 0; i < std::min(cores, 3u); ++i)
            FThreads.emplace_back([this] { work(); });
    }
    ~DrawingThreads() {
        {
            const std::lock_guard lock(FMutex);
            FStopping = true;
        }
        FWake.notify_all();
        for (std::thread& thread : FThreads)
            thread.join();
    }
    DrawingThreads(const DrawingThreads&) = delete;
    DrawingThreads& operator=(const DrawingThreads&) = delete;

    std::future<Encoded> submit(DrawJob job, bool dryRun, bool hash) {
        std::packaged_task<Encoded()> task(
            [job = std::move(job), dryRun, hash] { return encode(job(), dryRun, hash); });
        std::future<Encoded> result = task.get_future();
        {
            const std::lock_guard lock(FMutex);
            FJobs.push_back(std::move(task));
        }
        FWake.notify_one();
        return result;
    }

private:
    void work() {
        for (;;) {
            std::packaged_task<Encoded()> task;
            {
                std::unique_lock lock(FMutex);
                FWake.wait(lock, [this] { return FStopping || !FJobs.empty(); });
                if (FJobs.empty())
                    return;
                task = std::move(FJobs.front());
                FJobs.pop_front();
            }
            task();
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<std::packaged_task<Encoded()>> FJobs;
    bool FStopping = false;
    std::vector<std::thread> FThreads;
};

thread_local std::string tConcernedFile; // the file Qt's messages on this thread concern

} // namespace

QtMessagesConcern::QtMessagesConcern(std::string file) : FPrevious(std::move(tConcernedFile)) {
    tConcernedFile = std::move(file);
}

QtMessagesConcern::~QtMessagesConcern() {
    tConcernedFile = std::move(FPrevious);
}

const std::string& QtMessagesConcern::file() {
    return tConcernedFile;
}

struct DeckWriter::Pending {
    std::string where;
    std::string answer;
    std::string label;            // how the refusal quotes it
    std::string shows;            // what it draws, for a dry run's listing
    std::string refusal;          // when it was refused before drawing
    std::future<Encoded> encoded; // otherwise
};

struct DeckWriter::Pipeline {
    std::deque<Pending> pending;
    // Pending pictures that will take a number unless their drawing or writing fails.
    long long drawings = 0;
    std::unique_ptr<DrawingThreads> threads; // started with the first picture
};

void writeNewFileWhole(const Folder& folder, const std::string& name, std::string_view bytes,
                       const SystemCalls& calls) {
    const SignalsHeld held;
    AtomicFile file(folder, name, calls, AtomicFile::Kind::New);
    file.write(bytes);
    file.commit();
}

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
        std::fputs("\r\033[K", stderr);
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
        FPipeline->pending.push_back({where, {}, std::move(label), {}, reason, {}});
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
                     const std::function<DrawJob()>& prepare, const QString& shows) {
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
    // One line a picture in the listing, whatever the text holds.
    QString listed = shows;
    for (QChar& c : listed)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    pipeline.pending.push_back(
        {where,
         answer,
         quotedForMessage(answer),
         listed.toStdString(),
         {},
         pipeline.threads->submit(prepare(), FOptions.dryRun, FOptions.lookalikes)});
    ++pipeline.drawings;
    while (pipeline.pending.size() > kDrawnAhead)
        commitFirst();
}

void DeckWriter::commitFirst() {
    Pending pending = std::move(FPipeline->pending.front());
    FPipeline->pending.pop_front();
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
    const Encoded encoded = pending.encoded.get();
    if (encoded.refusal) {
        report(pending.where, pending.label, *encoded.refusal);
        return;
    }
    // Never longer than when it was accepted: numbers only fall back when a picture fails.
    const std::string name = pictureName(FNextNumber, pending.answer);
    if (FOptions.dryRun) {
        std::printf("%s/%s%s%s\n", FFolder.c_str(), name.c_str(), pending.shows.empty() ? "" : "  ",
                    pending.shows.c_str());
    } else {
        try {
            writeNewFileWhole(*FOpenFolder, name, encoded.bytes, FCalls);
        } catch (const QuizError& error) {
            // A full disk fails every picture after it the same way: one message says it all.
            if (error.systemError() == ENOSPC || error.systemError() == EDQUOT)
                FDiskFull = error.what();
            else
                report(pending.where, pending.label,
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
    std::fprintf(stderr, "\r\033[K%d of %d, %.0f a second", FMade + FRefused, FTotal,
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
    if (FOptions.answersShared)
        return;
    FByAnswer.forEachShared([this](const std::string& answer, auto pictures) {
        if (std::all_of(pictures.begin(), pictures.end(), SharedAnswers::before))
            return;
        std::fprintf(stderr, "warning: the answer %s is shared by ",
                     quotedForMessage(answer).c_str());
        for (std::size_t i = 0; i < pictures.size(); ++i)
            std::fprintf(stderr, "%s%s%s", i ? ", " : "", FByAnswer.nameOf(pictures[i]).c_str(),
                         SharedAnswers::before(pictures[i]) ? " (already in the folder)" : "");
        std::fputc('\n', stderr);
    });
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
        std::fputs("\r\033[K", stderr);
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
