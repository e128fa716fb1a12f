// quorvals-deck: makes deck folders for the quiz from word lists, images, Anki packages,
// Mnemosyne's exports, the Unihan database and KANJIDIC2, and reports on existing ones.

#include "commands/AnkiCommand.h"
#include "commands/ChineseCommand.h"
#include "commands/JapaneseCommand.h"
#include "commands/MnemosyneCommand.h"
#include "commands/PicturesCommand.h"
#include "commands/WordsCommand.h"
#include "drawing/QtMessages.h"
#include "Installed.h"
#include "reports/DeckCheck.h"
#include "reports/DeckStatus.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <QGuiApplication>
#include <QThread>
#include <set>
#include <stdexcept>

namespace quorvals {
namespace {

// The exit status for bad usage or input. main also returns it when no command or an unknown one
// is given, and after it catches any exception a command throws.
constexpr int kUsageError = 2;

// Makes Qt's application, once; main sets it up.
std::function<void()> gStartQt;

// The help text. printHelp replaces its @GUIDE@ marker with the guide's path and needs the marker
// to stay: without it, find gives npos and replace throws std::out_of_range.
const char* const kHelp = R"(Usage: quorvals-deck COMMAND [OPTION...] ARGUMENT...
Makes deck folders for the Quorvals quiz and reports on them.

Commands that make pictures (N.answer.bmp, 97 x 89, numbered on after the highest number in
DIR; DIR is created when missing; nothing is overwritten and scores.txt is never touched):

  words LIST DIR        draw each text of LIST; its lines are text<TAB>answer ("-" reads
                        standard input; "#" lines are comments); the headers of Anki's
                        "Notes in Plain Text" export are followed (#separator:, #html:,
                        #columns:, and the guid, notetype, deck and tags columns are skipped);
                        a KDE .kvtml vocabulary file reads too (of one language with comments:
                        the comment is drawn and the word asked for), and so does a
                        Mnemosyne .cards export, as mnemosyne reads it
      --columns A,B     the columns of the text and the answer, by number from 1 or by name
                        (a #columns: name; in a .kvtml a language, or comment); by default
                        the first two columns that hold fields
      --media FOLDER    where the images of <img> fields are (Anki's collection.media)
      --header, --no-header
                        a .csv list's first row names its columns, or holds a card
                        (unless given, told by its cells: Front, Back, Term...)
      --font FAMILY     draw in this font (default: the first that has every character)
  pictures IMAGE... DIR scale each image (PNG, JPEG, GIF, BMP, SVG, ...) to fit, on white;
                        the answer is the file name without its extension
      --answers LIST    lines filename<TAB>answer give the answers instead
  mnemosyne EXPORT DIR  a picture for each card of a Mnemosyne export: the .cards file
                        (front-to-back, both ways and vocabulary cards; images from the
                        archive) or the tab-separated text (question<TAB>answer, each field
                        read as HTML, a <br> as a line break)
      --media FOLDER    where the text export's images are (Mnemosyne's default.db_media)
      --font FAMILY     as for words
  anki PACKAGE DIR      a picture for each card of an Anki package (.apkg, .colpkg): the
                        card's front field drawn as words draws it, or its image as pictures
                        does; its back field the answer; each cloze deletion its own picture
      --deck NAME       only that deck and its subdecks
      --choose          print the package's decks on standard output, a line
                        "deck<TAB>CARDS<TAB>NAME" each (CARDS with its subdecks'; in NAME
                        "\" is "\\" and a control character \xHH); when several hold cards,
                        print "choose" and read a NAME on standard input (an empty line or
                        none: nothing is made, exit status 3); then print "making<TAB>N" and
                        make that deck's N pictures
      --fields A,B      the picture side and the answer: fields by name or number (one
                        picture for each note)
      --font FAMILY     as for words
  anki --list PACKAGE   the package's decks, note types, their fields and card counts
  chinese DIR           the most frequent Chinese characters, from the Unihan database of
                        the unicode-data package (the guide below has every rule)
      --first N         start at rank N (default 1)
      --count M         make M pictures (default 100), passing over the characters it cannot
                        ask: one line names them
      --answer meaning|pinyin|jyutping
                        the English meaning a learner types (default; particles ask for their
                        pinyin), Mandarin pinyin with tone numbers (shui3, de5 for the neutral
                        tone, lv4 for lü4), or Cantonese jyutping with tones 1-6 (seoi2)
      --script simplified|traditional  the characters' forms (default simplified)
      --font FAMILY     as for words
      --unihan FOLDER   where the database is (default /usr/share/unicode)
  japanese DIR          the most used kanji, from KANJIDIC2 of the kanjidic-xml package
      --first N, --count M  as for chinese
      --grade G         only kanji taught in school grade G, 1 to 6
      --jlpt L          only kanji of KANJIDIC2's JLPT level L, 4 (easiest) to 1
      --answer meaning|on|kun  the first meaning (default), or the first on or kun reading in
                        romaji without macrons (kou, shi, tsu; a kun reading as the whole word
                        with its okurigana: au for 会う, ookii for 大きい)
      --lang en|fr|es|pt  the language of the meaning (default en)
      --font FAMILY     as for words (default: a Japanese face where one is installed,
                        Noto Sans CJK JP of fonts-noto-cjk, so that kanji take their Japanese
                        forms)
      --kanjidic FILE   where KANJIDIC2 is (default /usr/share/edict/kanjidic2.xml.gz)

  Each of these takes:
      --dry-run         list each picture it would make and the text it would draw, make
                        nothing
      --quiet           no progress and no summary

Commands that read only:

  check DIR             report what the quiz would make of DIR: pictures it cannot show,
                        answers that are not what was meant, pictures larger than the picture
                        box, fewer than 4 pictures; exit status 0 when none of these. Shared
                        answers (homophones of a reading deck) are notes: the quiz handles them
  status DIR            where the pictures stand in DIR/scores.txt: learned (3 or more), in
                        progress (1, 2), not yet learned (0, which the quiz's first save gives
                        every picture), no line yet
      --sheet FILE.png  also draw every picture framed by its state, its score under it,
                        learned last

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
  quorvals-deck mnemosyne french.cards ~/decks/french
  quorvals-deck anki --deck Flags "World Flags.apkg" ~/decks/flags
  quorvals-deck chinese --first 101 --count 100 --answer pinyin ~/decks/hanzi
  quorvals-deck chinese --script traditional --answer jyutping ~/decks/cantonese
  quorvals-deck japanese --grade 1 --answer kun ~/decks/kanji
  quorvals-deck check ~/decks/animals
  quorvals-deck status --sheet progress.png ~/decks/animals

Exit status: 0 done, 1 something refused (or check found a problem), 2 bad usage or input,
3 no deck chosen (anki --choose).
--version shows the version, --help this text.
Every subcommand, option, answer rule and data source, with its licence, is in the guide:
  @GUIDE@
)";

// The guide where it is installed; from the build tree, the source's.
std::string guidePath() {
    return quorvals::installedPath(QUORVALS_GUIDE_FROM_BINDIR, QUORVALS_GUIDE_IN_SOURCE);
}

// main sends the help here to standard output when it was asked for, and to standard error when no
// command was given. Only the first @GUIDE@ is replaced, and the text holds just one.
void printHelp(std::FILE* to) {
    std::string help = kHelp;
    const std::string placeholder = "@GUIDE@";
    help.replace(help.find(placeholder), placeholder.size(), guidePath());
    std::fputs(help.c_str(), to);
}

// An error in the command line itself. main catches it ahead of other std::exception errors to add
// a pointer to --help. Both kinds end with exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The command line after the command name, as parse splits it. positional keeps its order. A value
// option given twice keeps its last value, and a flag given twice is held once.
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;

    // An option given as "--font=" holds an empty string, which is returned instead of the
    // fallback; positiveNumber then refuses it where a number is wanted.
    std::string value(const std::string& name, const std::string& fallback = {}) const {
        const auto found = values.find(name);
        return found == values.end() ? fallback : found->second;
    }
};

// Reads from argv[2], since argv[1] is the command. A lone "-", any argument not starting with
// '-', and every argument after "--" are positional. An option's value comes after '=' or from the
// next argument, so "--columns 1,3" and "--columns=1,3" read alike.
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
        // Splits at the first '=' only, so "--columns=a=b" gives the value "a=b".
        if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
            hasValue = true;
        }
        if (valueOptions.count(argument)) {
            if (!hasValue) {
                if (i + 1 >= argc)
                    throw UsageError(argument + " needs a value");
                // The next argument is taken even when it starts with '-': "--font --quiet" sets
                // the font to "--quiet" and leaves quiet off.
                value = argv[++i];
            }
            arguments.values[argument] = value;
        } else if (flagOptions.count(argument) && !hasValue) {
            arguments.flags.insert(argument);
        } else {
            // A flag given a value, as in "--quiet=1", lands here too, named without the part from
            // '=' on, and so does any option the command does not list.
            throw UsageError("unknown option " + argument + " for " + argv[1]);
        }
    }
    return arguments;
}

// Accepts only text that std::stoi reads to its end and that is 1 or more. "12" gives 12. "12x"
// stops after 2 of 3 characters, "" and a number past int's range throw and leave used at 0, and
// "0" or "-3" fall below 1. Each of these becomes a UsageError naming the option.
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

// The first field is set from --dry-run and the second from --quiet. A command whose parse did not
// accept these flags gets both false.
WriteOptions writeOptions(const Arguments& arguments) {
    return {arguments.flags.count("--dry-run") > 0, arguments.flags.count("--quiet") > 0};
}

// The flags every drawing command accepts. runWords and runAnki copy the set to add their own.
const std::set<std::string> kWriteFlags = {"--dry-run", "--quiet"};

// A column by its number, or by its name when it is not one.
Column parseColumn(const std::string& text) {
    // All digits make a number, so "3" is column 3 and "0" is refused by positiveNumber. "Front",
    // "3a" or " 3" is kept as a column name, and an empty side is refused.
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
        return positiveNumber("--columns", text);
    if (text.empty())
        throw UsageError(
            "--columns needs two columns, as in --columns 1,3 or --columns Front,Back");
    return QString::fromStdString(text);
}

// Splits at the first comma only. "1,3" gives two numbers and "Front,Back" two names, while
// "1,2,3" gives column 1 and a second column named "2,3", since that is not all digits. "1,"
// leaves the answer side empty, which parseColumn refuses.
Columns parseColumns(const std::string& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        throw UsageError(
            "--columns needs two columns, as in --columns 1,3 or --columns Front,Back");
    return {parseColumn(text.substr(0, comma)), parseColumn(text.substr(comma + 1))};
}

int runWords(int argc, char** argv) {
    std::set<std::string> flags = kWriteFlags;
    flags.insert({"--header", "--no-header"});
    const Arguments arguments = parse(argc, argv, {"--columns", "--font", "--media"}, flags);
    if (arguments.positional.size() != 2)
        throw UsageError("words needs a LIST and a DIR");
    if (arguments.flags.count("--header") && arguments.flags.count("--no-header"))
        throw UsageError("words takes --header or --no-header, not both");
    const std::string columnNames = arguments.value("--columns");
    // Without --columns, the default Columns has given false, so the reader takes the first two
    // columns that hold fields. A parsed pair sets given, which makes the reader look the columns
    // up by number or #columns: name.
    Columns columns = columnNames.empty() ? Columns() : parseColumns(columnNames);
    if (arguments.flags.count("--header"))
        columns.header = Columns::Header::Yes;
    else if (arguments.flags.count("--no-header"))
        columns.header = Columns::Header::No;
    return makeWordDeck({arguments.positional[0], columns,
                         QString::fromStdString(arguments.value("--font")), arguments.positional[1],
                         writeOptions(arguments), arguments.value("--media")});
}

// Accepts only a font, a media folder and the write flags; --columns and the header flags are
// unknown options for this command.
int runMnemosyne(int argc, char** argv) {
    const Arguments arguments = parse(argc, argv, {"--font", "--media"}, kWriteFlags);
    if (arguments.positional.size() != 2)
        throw UsageError("mnemosyne needs an EXPORT and a DIR");
    return makeMnemosyneDeck(
        {arguments.positional[0], QString::fromStdString(arguments.value("--font")),
         arguments.positional[1], writeOptions(arguments), arguments.value("--media")});
}

int runPictures(int argc, char** argv) {
    const Arguments arguments = parse(argc, argv, {"--answers"}, kWriteFlags);
    if (arguments.positional.size() < 2)
        throw UsageError("pictures needs at least one IMAGE and a DIR");
    return makePictureDeck(
        {std::vector<std::string>(arguments.positional.begin(), arguments.positional.end() - 1),
         arguments.value("--answers"), arguments.positional.back(), writeOptions(arguments)});
}

int runAnki(int argc, char** argv) {
    std::set<std::string> flags = kWriteFlags;
    flags.insert({"--list", "--choose"});
    const Arguments arguments = parse(argc, argv, {"--deck", "--fields", "--font"}, flags);
    // Checked before the positional count, so --choose with --deck or --list is refused first.
    // --list on its own prints the listing and returns 0 without a DIR or any drawing.
    if (arguments.flags.count("--choose") &&
        (arguments.flags.count("--list") || arguments.values.count("--deck")))
        throw UsageError("anki --choose asks for the deck: it takes neither --deck nor --list");
    if (arguments.flags.count("--list")) {
        if (arguments.positional.size() != 1)
            throw UsageError("anki --list needs a PACKAGE");
        std::fputs(ankiListing(arguments.positional[0]).c_str(), stdout);
        return 0;
    }
    if (arguments.positional.size() != 2)
        throw UsageError("anki needs a PACKAGE and a DIR");
    QStringList fields;
    if (arguments.values.count("--fields")) {
        // Split at every comma and trimmed, so " Front , Back " gives Front and Back, while
        // "a,b,c" and "a," are refused. Without the option, the list stays empty.
        fields = QString::fromStdString(arguments.value("--fields")).split(',');
        for (QString& field : fields)
            field = field.trimmed();
        if (fields.size() != 2 || fields[0].isEmpty() || fields[1].isEmpty())
            throw UsageError("--fields needs two fields, as in --fields Front,Back or 1,2");
    }
    return makeAnkiDeck({arguments.positional[0], QString::fromStdString(arguments.value("--deck")),
                         fields, QString::fromStdString(arguments.value("--font")),
                         arguments.positional[1], writeOptions(arguments),
                         arguments.flags.count("--choose") > 0});
}

// --first and --count default to 1 and 100 and pass through positiveNumber, so both are at least
// 1. --answer and --script must match a listed word exactly, so "Pinyin" is refused.
int runChinese(int argc, char** argv) {
    const Arguments arguments =
        parse(argc, argv, {"--first", "--count", "--answer", "--script", "--font", "--unihan"},
              kWriteFlags);
    if (arguments.positional.size() != 1)
        throw UsageError("chinese needs a DIR");
    const int first = positiveNumber("--first", arguments.value("--first", "1"));
    const int count = positiveNumber("--count", arguments.value("--count", "100"));
    const std::map<std::string, ChineseAnswer> answers = {{"meaning", ChineseAnswer::Meaning},
                                                          {"pinyin", ChineseAnswer::Pinyin},
                                                          {"jyutping", ChineseAnswer::Jyutping}};
    const std::string answerKind = arguments.value("--answer", "meaning");
    if (!answers.count(answerKind))
        throw UsageError("--answer is meaning, pinyin or jyutping, not \"" + answerKind + "\"");
    const std::string script = arguments.value("--script", "simplified");
    if (script != "simplified" && script != "traditional")
        throw UsageError("--script is simplified or traditional, not \"" + script + "\"");

    // main does not call gStartQt before this command runs, so the starter is handed on with the
    // request.
    return makeChineseDeck(
        {first, count, answers.at(answerKind),
         script == "traditional" ? ChineseScript::Traditional : ChineseScript::Simplified,
         QString::fromStdString(arguments.value("--font")),
         arguments.value("--unihan", "/usr/share/unicode"), arguments.positional[0],
         writeOptions(arguments)},
        gStartQt);
}

// positiveNumber already refuses 0, so only each upper bound is checked here: "--grade 7" and
// "--jlpt 5" are refused. When not given, grade and jlpt keep whatever JapaneseRequest starts
// with.
int runJapanese(int argc, char** argv) {
    const Arguments arguments = parse(
        argc, argv,
        {"--first", "--count", "--grade", "--jlpt", "--answer", "--lang", "--font", "--kanjidic"},
        kWriteFlags);
    if (arguments.positional.size() != 1)
        throw UsageError("japanese needs a DIR");
    JapaneseRequest request;
    request.first = positiveNumber("--first", arguments.value("--first", "1"));
    request.count = positiveNumber("--count", arguments.value("--count", "100"));
    if (arguments.values.count("--grade")) {
        request.grade = positiveNumber("--grade", arguments.value("--grade"));
        if (request.grade > 6)
            throw UsageError("--grade is a school grade from 1 to 6, not " +
                             std::to_string(request.grade));
    }
    if (arguments.values.count("--jlpt")) {
        // KANJIDIC2 has the test's levels before 2010; today's N1 to N5 are not the same.
        request.jlpt = positiveNumber("--jlpt", arguments.value("--jlpt"));
        if (request.jlpt > 4)
            throw UsageError("--jlpt is a level of KANJIDIC2 from 4 (easiest) to 1, not " +
                             std::to_string(request.jlpt));
    }
    const std::map<std::string, KanjiAnswer> answers = {
        {"meaning", KanjiAnswer::Meaning}, {"on", KanjiAnswer::On}, {"kun", KanjiAnswer::Kun}};
    const std::string answerKind = arguments.value("--answer", "meaning");
    if (!answers.count(answerKind))
        throw UsageError("--answer is meaning, on or kun, not \"" + answerKind + "\"");
    request.answer = answers.at(answerKind);
    // Matched exactly against four codes, so "EN" or "de" is refused before any data is read.
    const std::string language = arguments.value("--lang", "en");
    if (language != "en" && language != "fr" && language != "es" && language != "pt")
        throw UsageError("--lang is en, fr, es or pt, not \"" + language + "\"");
    request.language = QString::fromStdString(language);
    request.font = QString::fromStdString(arguments.value("--font"));
    // Set only when given, so the request otherwise keeps its own default path.
    if (arguments.values.count("--kanjidic"))
        request.kanjidic = arguments.value("--kanjidic");
    request.folder = arguments.positional[0];
    request.options = writeOptions(arguments);
    // As with chinese, Qt has not been made yet, and the starter is handed on.
    return makeJapaneseDeck(request, gStartQt);
}

// Takes no options at all. The report goes to standard output, and the status is 1 when
// check.sound() is false, which is how a found problem reaches the exit status.
int runCheck(int argc, char** argv) {
    const Arguments arguments = parse(argc, argv, {}, {});
    if (arguments.positional.size() != 1)
        throw UsageError("check needs a DIR");
    const DeckCheck check = checkDeck(arguments.positional[0]);
    std::fputs(checkReport(check).c_str(), stdout);
    return check.sound() ? 0 : 1;
}

// The table goes to standard output before the sheet is drawn. If drawing or writing the sheet
// throws, the table is already printed and main returns 2.
int runStatus(int argc, char** argv) {
    const Arguments arguments = parse(argc, argv, {"--sheet"}, {});
    if (arguments.positional.size() != 1)
        throw UsageError("status needs a DIR");
    if (arguments.values.count("--sheet"))
        statusSheetFormat(arguments.value("--sheet")); // refused before anything is read
    const DeckStatus status = deckStatus(arguments.positional[0]);
    std::fputs(statusTable(status).c_str(), stdout);
    if (arguments.values.count("--sheet")) {
        const std::string path = arguments.value("--sheet");
        writeStatusSheet(statusSheet(arguments.positional[0], status), path);
        std::printf("Drew the sheet %s\n", path.c_str());
    }
    return 0;
}

} // namespace
} // namespace quorvals

// Unless the caller set QT_QPA_PLATFORM, it is set to offscreen before any Qt object exists, since
// Qt reads it when the application is made.
int main(int argc, char** argv) {
    using namespace quorvals;
    // Drawing needs no display: a terminal or a script has none.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string command = argc > 1 ? argv[1] : "";
    // With no command, help goes to standard error with status 2. "--help", "-h" or "help" prints
    // it to standard output with status 0.
    if (command.empty() || command == "--help" || command == "-h" || command == "help") {
        printHelp(command.empty() ? stderr : stdout);
        return command.empty() ? kUsageError : 0;
    }
    if (command == "--version") {
        // QUORVALS_VERSION is joined to the text at compile time, so it must be a string literal.
        std::puts("quorvals-deck " QUORVALS_VERSION);
        return 0;
    }
    // A --help or -h anywhere after the command prints the help and exits 0 before the command's
    // parse sees it. This also catches a -h meant as a value, as in "--font -h".
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            printHelp(stdout);
            return 0;
        }
    // Each runner gets the whole argv and parses from argv[2]. An unknown command returns 2 before
    // any message handler or Qt application is set up.
    const std::map<std::string, int (*)(int, char**)> commands = {
        {"words", runWords},         {"pictures", runPictures}, {"anki", runAnki},
        {"mnemosyne", runMnemosyne}, {"chinese", runChinese},   {"japanese", runJapanese},
        {"check", runCheck},         {"status", runStatus},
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
        // Debug messages and those starting with "QStandardPaths:" are dropped. Any other is
        // prefixed with the file QtMessagesConcern names, unless none is named or the message
        // already starts with it: with file x.png, "bad header" prints as "x.png: bad header".
        if (type == QtDebugMsg || message.startsWith(QLatin1String("QStandardPaths:")))
            return;
        const std::string& file = QtMessagesConcern::file();
        const bool named = file.empty() || message.startsWith(QString::fromStdString(file));
        std::fprintf(stderr, "%s%s%s\n", named ? "" : file.c_str(), named ? "" : ": ",
                     qPrintable(message));
    });
    // fontconfig names and orders the fonts in the locale's language: in one language for all,
    // the same command draws the same pictures under any locale.
    ::setenv("FC_LANG", "en", 1);
    // Made when first needed: the ready decks start reading their data before it.
    std::optional<QGuiApplication> application;
    // Captures application, argc and argv by reference, so it may only run while main's frame
    // lives. Calls after the first do nothing once the application exists.
    gStartQt = [&] {
        if (!application)
            application.emplace(argc, argv);
    };
    // Qt's main thread is the first that asks for its own: this one, before any reading starts.
    QThread::currentThread();
    try {
        // Every other command, check and status among them, has Qt made here before its runner
        // starts.
        if (command != "chinese" && command != "japanese")
            gStartQt();
        // The runner's return value becomes main's exit status. An exception instead ends at the
        // catches below.
        return found->second(argc, argv);
    } catch (const UsageError& error) {
        // UsageError is caught before std::exception, from which it derives, so it gets the --help
        // hint. With the two catches swapped, it would print without the hint.
        std::fprintf(stderr, "quorvals-deck: %s; see quorvals-deck --help\n", error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorvals-deck: %s\n", error.what());
    }
    // Reached only after a caught exception, so every error a command throws exits with status 2,
    // whether from usage or from input.
    return kUsageError;
}
