// quorvals-deck: makes deck folders for the quiz from word lists, images and the Unihan
// database, and reports on existing ones.

#include "CardPainter.h"
#include "ChineseCharacters.h"
#include "DeckCheck.h"
#include "DeckStatus.h"
#include "DeckWriter.h"
#include "PictureLoader.h"
#include "QuizError.h"
#include "WordList.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <set>
#include <stdexcept>
#include <unistd.h>

namespace quorvals {
namespace {

constexpr int kUsageError = 2;

const char* const kHelp = R"(Usage: quorvals-deck COMMAND [OPTION...] ARGUMENT...
Makes deck folders for the Quorvals quiz and reports on them.

Commands that make pictures (N.answer.bmp, 97 x 89, numbered on after the highest number in
DIR; DIR is created when missing; nothing is overwritten and scores.txt is never touched):

  words LIST DIR        draw each text of LIST; its lines are text<TAB>answer ("-" reads
                        standard input; "#" lines are comments; "#separator:comma" and
                        "#html:true" headers are followed); a .kvtml vocabulary file reads too
      --columns A,B     the columns of the text and the answer, counting from 1 (default 1,2)
      --font FAMILY     draw in this font (default: the first that has every character)
  pictures IMAGE... DIR scale each image (PNG, JPEG, GIF, BMP, SVG, ...) to fit, on white;
                        the answer is the file name without its extension
      --answers LIST    lines filename<TAB>answer give the answers instead
  chinese DIR           the most frequent simplified Chinese characters, from the Unihan
                        database of the unicode-data package
      --first N         start at rank N (default 1)
      --count M         make M pictures (default 100)
      --answer meaning|pinyin  ask for the English meaning (default) or the reading (shui3)
      --font FAMILY     as for words
      --unihan FOLDER   where the database is (default /usr/share/unicode)

  Each of these takes:
      --dry-run         list what would be made, make nothing
      --quiet           no progress and no summary

Commands that read only:

  check DIR             report what the quiz would make of DIR: pictures it cannot show,
                        answers that are not what was meant, shared answers, pictures larger
                        than the picture box, fewer than 4 pictures; exit status 0 when sound
  status DIR            where the pictures stand in DIR/scores.txt: learned, in progress, new,
                        never seen

Answers that the quiz could not ask exactly are refused with their line and reason, and the
rest are made: empty, holding "/", NUL, a line break, "=" or ".", or a name over 255 bytes.

Examples:
  quorvals-deck words animals.txt ~/decks/animals
  quorvals-deck words --columns 1,3 hanzi.txt ~/decks/pinyin
  quorvals-deck pictures photos/*.jpg ~/decks/family
  quorvals-deck chinese --first 101 --count 100 --answer pinyin ~/decks/hanzi
  quorvals-deck check ~/decks/animals
  quorvals-deck status ~/decks/animals

Exit status: 0 done, 1 something refused (or check found a problem), 2 bad usage or input.
--version shows the version.
)";

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;

    std::string value(const std::string& name, const std::string& fallback = {}) const {
        const auto found = values.find(name);
        return found == values.end() ? fallback : found->second;
    }
};

Arguments parse(int argc, char** argv, const std::set<std::string>& valueOptions,
                const std::set<std::string>& flagOptions) {
    Arguments arguments;
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        std::string argument = argv[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            arguments.positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string value;
        bool hasValue = false;
        if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
            hasValue = true;
        }
        if (valueOptions.count(argument)) {
            if (!hasValue) {
                if (i + 1 >= argc)
                    throw UsageError(argument + " needs a value");
                value = argv[++i];
            }
            arguments.values[argument] = value;
        } else if (flagOptions.count(argument) && !hasValue) {
            arguments.flags.insert(argument);
        } else {
            throw UsageError("unknown option " + argument + " for " + argv[1]);
        }
    }
    return arguments;
}

int positiveNumber(const std::string& option, const std::string& text) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || value < 1)
        throw UsageError(option + " needs a whole number of 1 or more, not \"" + text + "\"");
    return value;
}

WriteOptions writeOptions(const Arguments& arguments) {
    return {arguments.flags.count("--dry-run") > 0, arguments.flags.count("--quiet") > 0};
}

const std::set<std::string> kWriteFlags = {"--dry-run", "--quiet"};

QByteArray readInput(const std::string& path) {
    QFile file;
    const bool opened = path == "-" ? file.open(stdin, QIODevice::ReadOnly)
                                    : (file.setFileName(QString::fromStdString(path)),
                                       file.open(QIODevice::ReadOnly));
    if (!opened)
        throw std::runtime_error("Cannot open file \"" + path + "\". " +
                                 file.errorString().toStdString());
    return file.readAll();
}

std::string placeName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

Columns parseColumns(const std::string& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        throw UsageError("--columns needs two column numbers, as in --columns 1,3");
    Columns columns{positiveNumber("--columns", text.substr(0, comma)),
                    positiveNumber("--columns", text.substr(comma + 1))};
    return columns;
}

std::string placeOf(const std::string& path, const WordEntry& entry) {
    return placeName(path) + ":" + std::to_string(entry.line);
}

int runWords(int argc, char** argv) {
    const Arguments arguments = parse(argc, argv, {"--columns", "--font"}, kWriteFlags);
    if (arguments.positional.size() != 2)
        throw UsageError("words needs a LIST and a DIR");
    const std::string& listPath = arguments.positional[0];
    const Columns columns = parseColumns(arguments.value("--columns", "1,2"));
    const QByteArray bytes = readInput(listPath);
    WordList list;
    try {
        list = readWordList(QString::fromStdString(listPath), bytes, columns);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(placeName(listPath) + ": " + error.what());
    }
    CardPainter painter(QString::fromStdString(arguments.value("--font")));
    DeckWriter writer(arguments.positional[1], writeOptions(arguments));
    writer.setTotal(int(list.size()));
    for (const WordEntry& entry : list) {
        if (!entry.problem.empty())
            writer.refuse(placeOf(listPath, entry), entry.answer.toStdString(), entry.problem);
        else
            writer.add(placeOf(listPath, entry), entry.answer.toStdString(),
                       [&] { return painter.prepareText(entry.text); });
    }
    return writer.finish();
}

Drawing drawImageFile(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format == "svg" || format == "svgz") {
        // Vector pictures are drawn at the size they are shown, so they stay sharp.
        const QSize size = reader.size().scaled(kPictureWidth, kPictureHeight, Qt::KeepAspectRatio);
        if (!size.isEmpty())
            reader.setScaledSize(size);
    }
    if (format == "bmp") {
        // Qt's reader leaves the rows of a bitmap cut short undefined; the quiz's own decoder
        // refuses such a file. It has no limit of its own, so Qt's is kept.
        const QSize size = reader.size();
        const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
        if (qint64(size.width()) * size.height() * 4 > limit)
            return "cannot read the image: at " + std::to_string(size.width()) + " x " +
                   std::to_string(size.height()) + " it is larger than " +
                   std::to_string(QImageReader::allocationLimit()) + " MB";
        try {
            return CardPainter::fitPicture(loadBitmapFile(path));
        } catch (const QuizError& error) {
            return std::string("cannot read the image: ") + error.what();
        }
    }
    const QImage image = reader.read();
    if (image.isNull())
        return "cannot read the image: " + reader.errorString().toStdString();
    return CardPainter::fitPicture(image);
}

int runPictures(int argc, char** argv) {
    const Arguments arguments = parse(argc, argv, {"--answers"}, kWriteFlags);
    if (arguments.positional.size() < 2)
        throw UsageError("pictures needs at least one IMAGE and a DIR");
    const std::vector<std::string> images(arguments.positional.begin(),
                                          arguments.positional.end() - 1);
    DeckWriter writer(arguments.positional.back(), writeOptions(arguments));
    writer.setTotal(int(images.size()));

    std::map<QString, QString> answers; // by the path as given and by the file name
    std::set<QString> unused;
    if (arguments.values.count("--answers")) {
        const std::string path = arguments.value("--answers");
        for (const WordEntry& entry : readTextList(readInput(path), Columns{})) {
            if (!entry.problem.empty()) {
                writer.refuse(placeOf(path, entry), entry.answer.toStdString(), entry.problem);
                continue;
            }
            answers.emplace(entry.text, entry.answer);
            unused.insert(entry.text);
        }
    }
    for (const std::string& image : images) {
        const QString path = QString::fromStdString(image);
        const QString fileName = QFileInfo(path).fileName();
        QString answer = QFileInfo(path).completeBaseName();
        for (const QString& key : {path, fileName})
            if (const auto found = answers.find(key); found != answers.end()) {
                answer = found->second;
                unused.erase(key);
                break;
            }
        if (QFileInfo(path).isDir()) {
            writer.refuse(image, QDir(path).dirName().toStdString(),
                          "a folder, not an image (to take its images, give " +
                              QDir(path).filePath("*").toStdString() + ")");
            continue;
        }
        writer.add(image, answer.toStdString(),
                   [&] { return DrawJob([image] { return drawImageFile(image); }); });
    }
    writer.flush();
    for (const QString& name : unused)
        std::fprintf(stderr, "warning: --answers names \"%s\", which is not among the images\n",
                     qPrintable(name));
    return writer.finish();
}

int runChinese(int argc, char** argv) {
    const Arguments arguments =
        parse(argc, argv, {"--first", "--count", "--answer", "--font", "--unihan"}, kWriteFlags);
    if (arguments.positional.size() != 1)
        throw UsageError("chinese needs a DIR");
    const int first = positiveNumber("--first", arguments.value("--first", "1"));
    const int count = positiveNumber("--count", arguments.value("--count", "100"));
    const std::string answerKind = arguments.value("--answer", "meaning");
    if (answerKind != "meaning" && answerKind != "pinyin")
        throw UsageError("--answer is meaning or pinyin, not \"" + answerKind + "\"");

    // Reading the database takes longest; the fonts load meanwhile.
    std::future<std::vector<ChineseCharacter>> reading = std::async(
        std::launch::async,
        [folder = QString::fromStdString(arguments.value("--unihan", "/usr/share/unicode"))] {
            return rankedChineseCharacters(folder);
        });
    CardPainter painter(QString::fromStdString(arguments.value("--font")));
    const bool showReading = !arguments.flags.count("--quiet") && ::isatty(STDERR_FILENO);
    if (showReading)
        std::fputs("Reading the Unihan database...", stderr);
    const std::vector<ChineseCharacter> ranked = reading.get();
    if (showReading)
        std::fputs("\r\033[K", stderr);
    if (std::size_t(first) > ranked.size())
        throw std::runtime_error("The database ranks " + std::to_string(ranked.size()) +
                                 " characters; --first " + std::to_string(first) +
                                 " is beyond them");
    const std::size_t end = std::min(ranked.size(), std::size_t(first - 1) + std::size_t(count));
    if (end - std::size_t(first - 1) < std::size_t(count))
        std::fprintf(stderr, "The database ranks %zu characters; making ranks %d to %zu\n",
                     ranked.size(), first, end);

    DeckWriter writer(arguments.positional[0], writeOptions(arguments));
    writer.setTotal(int(end) - (first - 1));
    for (std::size_t rank = std::size_t(first); rank <= end; ++rank) {
        const ChineseCharacter& character = ranked[rank - 1];
        const QString& answer = answerKind == "pinyin" ? character.pinyin : character.meaning;
        writer.add("rank " + std::to_string(rank) + " (" + character.character.toStdString() + ")",
                   answer.toStdString(), [&] { return painter.prepareText(character.character); });
    }
    return writer.finish();
}

int runCheck(int argc, char** argv) {
    const Arguments arguments = parse(argc, argv, {}, {});
    if (arguments.positional.size() != 1)
        throw UsageError("check needs a DIR");
    const DeckCheck check = checkDeck(arguments.positional[0]);
    for (const std::string& problem : check.problems)
        std::printf("%s\n", problem.c_str());
    std::printf("%d picture%s, %d the quiz can show: %s\n", check.pictures,
                check.pictures == 1 ? "" : "s", check.showable,
                check.sound() ? "the deck is sound"
                              : (std::to_string(check.problems.size()) + " problem" +
                                 (check.problems.size() == 1 ? "" : "s"))
                                    .c_str());
    return check.sound() ? 0 : 1;
}

int runStatus(int argc, char** argv) {
    const Arguments arguments = parse(argc, argv, {}, {});
    if (arguments.positional.size() != 1)
        throw UsageError("status needs a DIR");
    std::fputs(statusTable(deckStatus(arguments.positional[0])).c_str(), stdout);
    return 0;
}

} // namespace
} // namespace quorvals

int main(int argc, char** argv) {
    using namespace quorvals;
    // Drawing needs no display: a terminal or a script has none.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command.empty() || command == "--help" || command == "-h" || command == "help") {
        std::fputs(kHelp, command.empty() ? stderr : stdout);
        return command.empty() ? kUsageError : 0;
    }
    if (command == "--version") {
        std::puts("quorvals-deck " QUORVALS_VERSION);
        return 0;
    }
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
    const std::map<std::string, int (*)(int, char**)> commands = {
        {"words", runWords}, {"pictures", runPictures}, {"chinese", runChinese},
        {"check", runCheck}, {"status", runStatus},
    };
    const auto found = commands.find(command);
    if (found == commands.end()) {
        std::fprintf(stderr, "quorvals-deck: unknown command \"%s\"; see quorvals-deck --help\n",
                     command.c_str());
        return kUsageError;
    }
    // Qt's note that it picked a runtime folder is no news to the user.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtDebugMsg || message.startsWith(QLatin1String("QStandardPaths:")))
            return;
        std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QGuiApplication application(argc, argv);
    try {
        return found->second(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "quorvals-deck: %s; see quorvals-deck --help\n", error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorvals-deck: %s\n", error.what());
    }
    return kUsageError;
}
