// quorvals-deck: makes deck folders for the quiz from word lists, images and the Unihan
// database, and reports on existing ones.

#include "DeckCommands.h"
#include "DeckStatus.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <QGuiApplication>
#include <set>
#include <stdexcept>

namespace quorvals {
namespace {

constexpr int kUsageError = 2;

const char* const kHelp = R"(Usage: quorvals-deck COMMAND [OPTION...] ARGUMENT...
Makes deck folders for the Quorvals quiz and reports on them.

Commands that make pictures (N.answer.bmp, 97 x 89, numbered on after the highest number in
DIR; DIR is created when missing; nothing is overwritten and scores.txt is never touched):

  words LIST DIR        draw each text of LIST; its lines are text<TAB>answer ("-" reads
                        standard input; "#" lines are comments); the headers of Anki's
                        "Notes in Plain Text" export are followed (#separator:, #html:,
                        #columns:, and the guid, notetype, deck and tags columns are skipped);
                        a KDE .kvtml vocabulary file reads too (of one language with comments:
                        the comment is drawn and the word asked for)
      --columns A,B     the columns of the text and the answer, by number from 1 or by name
                        (a #columns: name; in a .kvtml a language, or comment); by default
                        the first two columns that hold fields
      --media FOLDER    where the images of <img> fields are (Anki's collection.media)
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
rest are made: empty, holding "/", NUL, a line break, "=", ".", a control or an invisible
character, or a name over 255 bytes. Spaces such as the no-break space become plain ones, and
blanks around an answer are dropped. A picture that would be blank, or a text too long to draw
legibly, is refused; answers that two pictures share are warned of.

Examples:
  quorvals-deck words animals.txt ~/decks/animals
  quorvals-deck words --columns 1,3 hanzi.txt ~/decks/pinyin
  quorvals-deck words --media ~/.local/share/Anki2/User\ 1/collection.media notes.txt ~/decks/x
  quorvals-deck words /usr/share/apps/kvtml/en/animals.kvtml ~/decks/animals
  quorvals-deck pictures photos/*.jpg ~/decks/family
  quorvals-deck chinese --first 101 --count 100 --answer pinyin ~/decks/hanzi
  quorvals-deck check ~/decks/animals
  quorvals-deck status ~/decks/animals

Exit status: 0 done, 1 something refused (or check found a problem), 2 bad usage or input.
--version shows the version, --help this text.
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

// A column by its number, or by its name when it is not one.
Column parseColumn(const std::string& text) {
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
        return positiveNumber("--columns", text);
    if (text.empty())
        throw UsageError(
            "--columns needs two columns, as in --columns 1,3 or --columns Front,Back");
    return QString::fromStdString(text);
}

Columns parseColumns(const std::string& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        throw UsageError(
            "--columns needs two columns, as in --columns 1,3 or --columns Front,Back");
    return {parseColumn(text.substr(0, comma)), parseColumn(text.substr(comma + 1))};
}

int runWords(int argc, char** argv) {
    const Arguments arguments = parse(argc, argv, {"--columns", "--font", "--media"}, kWriteFlags);
    if (arguments.positional.size() != 2)
        throw UsageError("words needs a LIST and a DIR");
    const std::string columns = arguments.value("--columns");
    return makeWordDeck({arguments.positional[0],
                         columns.empty() ? Columns() : parseColumns(columns),
                         QString::fromStdString(arguments.value("--font")), arguments.positional[1],
                         writeOptions(arguments), arguments.value("--media")});
}

int runPictures(int argc, char** argv) {
    const Arguments arguments = parse(argc, argv, {"--answers"}, kWriteFlags);
    if (arguments.positional.size() < 2)
        throw UsageError("pictures needs at least one IMAGE and a DIR");
    return makePictureDeck(
        {std::vector<std::string>(arguments.positional.begin(), arguments.positional.end() - 1),
         arguments.value("--answers"), arguments.positional.back(), writeOptions(arguments)});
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

    return makeChineseDeck(
        {first, count, answerKind == "pinyin", QString::fromStdString(arguments.value("--font")),
         QString::fromStdString(arguments.value("--unihan", "/usr/share/unicode")),
         arguments.positional[0], writeOptions(arguments)});
}

int runCheck(int argc, char** argv) {
    const Arguments arguments = parse(argc, argv, {}, {});
    if (arguments.positional.size() != 1)
        throw UsageError("check needs a DIR");
    const DeckCheck check = checkDeck(arguments.positional[0]);
    std::fputs(checkReport(check).c_str(), stdout);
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
    // What Qt's readers say of a file is told with the file's name.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtDebugMsg || message.startsWith(QLatin1String("QStandardPaths:")))
            return;
        const std::string& file = QtMessagesConcern::file();
        const bool named = file.empty() || message.startsWith(QString::fromStdString(file));
        std::fprintf(stderr, "%s%s%s\n", named ? "" : file.c_str(), named ? "" : ": ",
                     qPrintable(message));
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
