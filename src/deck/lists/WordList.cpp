#include "lists/WordList.h"

#include "Cloze.h"
#include "lists/ClozeText.h"
#include "lists/FieldText.h"
#include "lists/Spreadsheet.h"

#include <algorithm>
#include <map>
#include <optional>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <set>
#include <stdexcept>

namespace quorvals {

void readTextList(const QByteArray& bytes, Columns columns, const WordSink& each, bool spreadsheet);

namespace {

// The lines, counting from 1, that are not valid UTF-8. A line ends at CR, LF or CR LF, as the
// reader's do, so that a line is judged by its own bytes in a file of any line ends.
std::set<int> linesNotUtf8(const QByteArray& bytes) {
    std::set<int> lines;
    int number = 1;
    qsizetype start = 0;
    const auto check = [&](qsizetype end) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)QString(decoder(QByteArrayView(bytes).sliced(start, end - start)));
        if (decoder.hasError())
            lines.insert(number);
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        check(i);
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
        ++number;
    }
    check(bytes.size());
    return lines;
}

// Text with a UTF-16 byte order mark (what Windows' Notepad saves as "Unicode") in UTF-8, from
// which the readers go on; any other as it is.
QByteArray utf8Of(const QByteArray& file) {
    const bool little = file.startsWith("\xFF\xFE"), big = file.startsWith("\xFE\xFF");
    if (!little && !big)
        return file;
    QStringDecoder decoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
    const QString text = decoder(QByteArrayView(file).sliced(2));
    // The decoder lets a lone surrogate through.
    if (file.size() % 2 != 0 || decoder.hasError() || !QStringView(text).isValidUtf16())
        throw std::runtime_error("the file starts as UTF-16 but is not valid UTF-16");
    return text.toUtf8();
}

QChar separatorNamed(const QString& name) {
    static const std::map<QString, QChar> named = {
        {QStringLiteral("tab"), '\t'},      {QStringLiteral("comma"), ','},
        {QStringLiteral("semicolon"), ';'}, {QStringLiteral("space"), ' '},
        {QStringLiteral("pipe"), '|'},      {QStringLiteral("colon"), ':'},
    };
    const auto found = named.find(name.toLower());
    if (found != named.end())
        return found->second;
    return name.size() == 1 ? name[0] : QChar();
}

// Reads records from UTF-8 bytes a piece at a time, so that the text of a long list is never
// held whole, or from a text already decoded.
class RecordReader {
public:
    explicit RecordReader(QByteArrayView bytes) : FBytes(bytes) {}
    explicit RecordReader(const QString& text) : FText(text) {}

    // Lets go of the text read so far; call it between records.
    void forget() {
        FText.remove(0, FPosition);
        FPosition = 0;
    }
    bool atEnd() { return FPosition >= FText.size() && !readPiece(); }
    int line() const { return FLine; }
    bool atComment() { return !atEnd() && FText[FPosition] == '#'; }

    QString restOfLine() {
        const qsizetype start = FPosition;
        while (!atEnd() && FText[FPosition] != '\n' && FText[FPosition] != '\r')
            ++FPosition;
        const QString rest = FText.mid(start, FPosition - start);
        endLine();
        return rest;
    }

    QStringList fields(QChar separator) {
        QStringList fields;
        while (true) {
            fields.append(field(separator));
            if (!atEnd() && FText[FPosition] == separator) {
                ++FPosition;
                continue;
            }
            endLine();
            return fields;
        }
    }

private:
    static constexpr qsizetype kPiece = 1 << 20;

    // Decodes the next piece of the bytes onto the text, cut after a line end, or else between
    // two characters; false at the end of the bytes.
    bool readPiece() {
        if (FRead >= FBytes.size())
            return false;
        qsizetype end = std::min(FRead + kPiece, FBytes.size());
        if (end < FBytes.size()) {
            const qsizetype lineEnd = FBytes.sliced(FRead, end - FRead).lastIndexOf('\n');
            if (lineEnd >= 0)
                end = FRead + lineEnd + 1;
            else
                while (end > FRead + 1 &&
                       ((uchar(FBytes[end]) & 0xC0) == 0x80 || FBytes[end - 1] == '\r'))
                    --end; // nor a CR from its LF
        }
        FText.append(QString::fromUtf8(FBytes.sliced(FRead, end - FRead)));
        FRead = end;
        return true;
    }

    bool atLineEnd() { return atEnd() || FText[FPosition] == '\n' || FText[FPosition] == '\r'; }
    void endLine() {
        if (atEnd())
            return;
        if (FText[FPosition] == '\r' && FPosition + 1 < FText.size() &&
            FText[FPosition + 1] == '\n')
            ++FPosition;
        ++FPosition;
        ++FLine;
    }
    QString field(QChar separator) {
        QString value;
        while (!atLineEnd() && FText[FPosition] == ' ' && separator != ' ')
            ++FPosition;
        if (!atEnd() && FText[FPosition] == '"') {
            ++FPosition;
            while (!atEnd()) {
                const QChar c = FText[FPosition++];
                if (c == '"') {
                    if (atEnd() || FText[FPosition] != '"')
                        break;
                    ++FPosition;
                } else if (c == '\n' || (c == '\r' && (atEnd() || FText[FPosition] != '\n'))) {
                    ++FLine;
                }
                value.append(c);
            }
        }
        const qsizetype start = FPosition;
        while (!atLineEnd() && FText[FPosition] != separator)
            ++FPosition;
        value.append(QStringView(FText).sliced(start, FPosition - start));
        return value.trimmed();
    }

    QByteArrayView FBytes;
    qsizetype FRead = 0; // of the bytes, decoded onto the text
    QString FText;
    qsizetype FPosition = 0;
    int FLine = 1;
};

// The number of the line, counting from 1, that holds the first byte that is not UTF-8, or 0.
int firstLineNotUtf8(const QByteArray& bytes) {
    const std::set<int> lines = linesNotUtf8(bytes);
    return lines.empty() ? 0 : *lines.begin();
}

// A field of a note export as the tool reads it: markup read, and what is left said.
struct ReadField {
    FieldContent content;
    std::string onlyMedia; // "an image", "a sound" when that is all it holds
};

// Markup as Mnemosyne's tab-separated export and other programs write it into plain lists: a
// field with such a tag is HTML, where "1 < 2" stays text.
bool holdsMarkup(const QString& field) {
    static const QRegularExpression tag(
        QStringLiteral("<(?:b|i|u|s|br|img|span|div|p|font|sub|sup|em|strong|hr)(?:\\s[^>]*)?/?>"),
        QRegularExpression::CaseInsensitiveOption);
    return field.contains('<') && tag.match(field).hasMatch();
}

ReadField readField(const QString& field, bool html, bool anki) {
    ReadField read;
    if (html || (!anki && holdsMarkup(field)))
        read.content = fieldContentOfHtml(field);
    else if (anki)
        read.content = fieldContentOfText(field);
    else
        read.content = {field, field, {}, {}};
    if (read.content.answer.isEmpty())
        read.onlyMedia = !read.content.images.isEmpty()   ? "an image"
                         : !read.content.sounds.isEmpty() ? "a sound"
                                                          : "";
    return read;
}

// The columns that the headers of a note export mark as holding no field, with their names.
class TextColumns {
public:
    void mark(int column, const QString& what) { FMarked[column] = what; }
    void setLabels(const QStringList& labels) { FLabels = labels; }

    // The file's column numbers, from 1, of the text and the answer.
    std::pair<int, int> resolve(const Columns& columns) const {
        if (!columns.given) {
            std::vector<int> fields;
            for (int column = 1; fields.size() < 2; ++column)
                if (!FMarked.count(column))
                    fields.push_back(column);
            return {fields[0], fields[1]};
        }
        return {number(columns.text), number(columns.answer)};
    }

private:
    int number(const Column& column) const {
        if (column.name.isEmpty()) {
            if (const auto found = FMarked.find(column.number); found != FMarked.end())
                throw std::runtime_error(
                    "column " + std::to_string(column.number) + " holds the " +
                    found->second.toStdString() + " (the header #" + found->second.toStdString() +
                    " column:" + std::to_string(column.number) + "), not a field");
            return column.number;
        }
        if (FLabels.isEmpty())
            throw std::runtime_error("there is no #columns: header to find the column \"" +
                                     column.name.toStdString() +
                                     "\" by; give column numbers instead");
        for (const Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive})
            for (int i = 0; i < FLabels.size(); ++i)
                if (FLabels[i].compare(column.name, sensitivity) == 0 && !FMarked.count(i + 1))
                    return i + 1;
        throw std::runtime_error("no column is named \"" + column.name.toStdString() +
                                 "\"; the #columns: header names " +
                                 FLabels.join(QStringLiteral(", ")).toStdString());
    }

    std::map<int, QString> FMarked;
    QStringList FLabels;
};

} // namespace

void readTextList(const QByteArray& bytes, Columns columns, const WordSink& each,
                  bool spreadsheet) {
    const std::set<int> broken = linesNotUtf8(bytes);
    const qsizetype mark = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // A spreadsheet's list has no header line of Anki's: its first record tells the separator.
    spreadsheet = spreadsheet && !QByteArrayView(bytes).sliced(mark).startsWith("#");
    bool firstRecord = spreadsheet;

    std::size_t entries = 0;
    QChar separator = spreadsheet ? spreadsheetSeparator(QByteArrayView(bytes).sliced(mark)) : '\t';
    bool html = false;
    bool anki = false; // a note export: its fields are read by its rules
    TextColumns fileColumns;
    std::optional<std::pair<int, int>> wanted;
    RecordReader reader(QByteArrayView(bytes).sliced(mark));
    while (!reader.atEnd()) {
        reader.forget();
        const int line = reader.line();
        if (reader.atComment()) {
            const QString header = reader.restOfLine();
            const qsizetype colon = header.indexOf(':');
            if (colon < 0)
                continue;
            const QString key = header.mid(1, colon - 1).trimmed().toLower();
            const QString value = header.mid(colon + 1).trimmed();
            if (key == QLatin1String("separator") && !separatorNamed(value).isNull()) {
                separator = separatorNamed(value);
                anki = true;
            } else if (key == QLatin1String("html")) {
                html = value.toLower() == QLatin1String("true");
                anki = true;
            } else if (key == QLatin1String("columns")) {
                const QString labels = header.mid(colon + 1);
                fileColumns.setLabels(RecordReader(labels).fields(separator));
                anki = true;
            } else if (key.endsWith(QLatin1String(" column"))) {
                const QString what = key.chopped(7).trimmed();
                bool isNumber = false;
                const int column = value.toInt(&isNumber);
                if (isNumber && column > 0 &&
                    QStringList{"guid", "notetype", "deck", "tags"}.contains(what)) {
                    fileColumns.mark(column, what);
                    anki = true;
                }
            }
            continue;
        }
        QStringList fields = reader.fields(separator);
        if (fields.join(QString()).trimmed().isEmpty())
            continue;
        if (spreadsheet) // a cell's line breaks as the text's
            for (QString& field : fields)
                field.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (std::exchange(firstRecord, false) &&
            (columns.header == Columns::Header::Yes ||
             (columns.header == Columns::Header::Guess && isHeaderRow(fields, columns)))) {
            fileColumns.setLabels(fields);
            continue;
        }
        if (!wanted)
            wanted = fileColumns.resolve(columns);
        ++entries;
        if (broken.count(line)) {
            each({line, {}, {}, "the line is not valid UTF-8", {}});
            continue;
        }
        const auto [textColumn, answerColumn] = *wanted;
        // A cloze note's text makes a picture of each deletion, as Anki makes its cards.
        if (anki && textColumn <= fields.size())
            if (const std::set<int> numbers = clozeNumbers(fields[textColumn - 1]);
                !numbers.empty()) {
                for (const int number : numbers) {
                    ClozeText cloze = clozeText(fields[textColumn - 1], number, html);
                    each({line,
                          std::move(cloze.text),
                          std::move(cloze.answer),
                          std::move(cloze.problem),
                          {}});
                }
                continue;
            }
        WordEntry entry{line, {}, {}, {}, {}};
        if (textColumn <= fields.size()) {
            const ReadField read = readField(fields[textColumn - 1], html, anki);
            entry.text = read.content.text;
            entry.images = read.content.images;
            if (entry.text.isEmpty() && entry.images.isEmpty() && !read.onlyMedia.empty())
                entry.problem = "the text is only " + read.onlyMedia;
        }
        if (answerColumn > fields.size()) {
            entry.problem = "there is no answer in column " + std::to_string(answerColumn);
        } else {
            const ReadField read = readField(fields[answerColumn - 1], html, anki);
            entry.answer = read.content.answer;
            if (!read.onlyMedia.empty())
                entry.problem = "the answer is only " + read.onlyMedia + ", which cannot be typed";
        }
        each(std::move(entry));
    }
    if (entries == 0)
        throw std::runtime_error("no entries: every line is blank or a comment");
}

void readTextList(const QByteArray& bytes, Columns columns, const WordSink& each) {
    readTextList(bytes, columns, each, false);
}

WordList readTextList(const QByteArray& bytes, Columns columns) {
    WordList list;
    readTextList(bytes, columns, [&](WordEntry&& entry) { list.push_back(std::move(entry)); });
    return list;
}

namespace {

// The encoding an XML declaration names, or empty.
QString declaredEncoding(const QByteArray& bytes) {
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml[^>]*\\bencoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    const qsizetype mark = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const QRegularExpressionMatch match =
        declaration.match(QString::fromLatin1(bytes.mid(mark, 256)));
    return match.hasMatch() ? match.captured(1) : QString();
}

// What one entry of a vocabulary file gave, by language number: only the languages wanted.
struct KvtmlEntry {
    int line = 0;
    bool blank = true; // no text in any language, wanted or not
    std::map<int, QString> texts;
    std::map<int, QString> comments;
    std::map<int, QString> images; // Parley's picture of a translation, as the file names it
};

class KvtmlLanguages {
public:
    void add(int id, const QString& name, const QString& locale) {
        FLanguages.push_back({id, name.trimmed(), locale.trimmed()});
    }
    std::size_t count() const { return FLanguages.size(); }
    QString nameOf(int id) const {
        for (const Language& language : FLanguages)
            if (language.id == id)
                return language.name.isEmpty() ? language.locale : language.name;
        return {};
    }
    // A column as a language number; -1 for the first language's comment.
    int resolve(const Column& column) const {
        if (column.name.isEmpty())
            return column.number - 1;
        if (column.name.compare(QLatin1String("comment"), Qt::CaseInsensitive) == 0)
            return -1;
        for (const Language& language : FLanguages)
            if (column.name.compare(language.name, Qt::CaseInsensitive) == 0 ||
                column.name.compare(language.locale, Qt::CaseInsensitive) == 0)
                return language.id;
        QStringList names;
        for (const Language& language : FLanguages)
            names.append(language.name.isEmpty() ? language.locale : language.name);
        throw std::runtime_error(
            "no language is named \"" + column.name.toStdString() +
            "\"; the file's languages are " +
            (names.isEmpty() ? QStringLiteral("not named") : names.join(QStringLiteral(", ")))
                .toStdString() +
            ", and \"comment\" is the first one's comment");
    }

private:
    struct Language {
        int id;
        QString name;
        QString locale;
    };
    std::vector<Language> FLanguages;
};

std::string missingLanguage(int id, const KvtmlLanguages& languages) {
    if (id == -1)
        return "no comment";
    if (id == 1)
        return "no second language";
    const QString name = languages.nameOf(id);
    return "nothing in language " + std::to_string(id + 1) +
           (name.isEmpty() ? std::string() : " (" + name.toStdString() + ")");
}

// KWordQuiz's fill-in-the-blank: the answer's [bracketed] words are what is typed, the rest of
// its sentence is shown with a gap where they were, under the question.
void fillInTheBlank(WordEntry& word) {
    static const QRegularExpression blank(QStringLiteral("\\[([^\\[\\]]*\\S[^\\[\\]]*)\\]"));
    if (!word.answer.contains('['))
        return;
    QStringList blanks;
    QString sentence = word.answer;
    for (auto match = blank.globalMatch(word.answer); match.hasNext();)
        blanks.append(match.next().captured(1).trimmed());
    if (blanks.isEmpty())
        return;
    sentence.replace(blank, QStringLiteral("[...]"));
    word.text = word.text.isEmpty() ? sentence : word.text + "\n" + sentence;
    word.answer = blanks.join(QLatin1String(", "));
}

} // namespace

WordList readKvtml(const QByteArray& bytes, Columns columns, std::string* choice) {
    const QString encoding = declaredEncoding(bytes);
    if (!bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF") &&
        (encoding.isEmpty() || encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0))
        if (const int line = firstLineNotUtf8(bytes))
            throw std::runtime_error("line " + std::to_string(line) +
                                     ": not valid UTF-8, which the file " +
                                     (encoding.isEmpty() ? "is taken to be" : "declares") +
                                     " (was it saved in another encoding?)");

    QXmlStreamReader xml(bytes);
    KvtmlLanguages languages;
    std::vector<KvtmlEntry> entries;
    std::set<int> kept; // the language numbers whose texts are kept
    QStringList path;   // the elements open, outermost first
    QString identifierName, identifierLocale;
    int identifierId = 0;
    int translation = -2; // the language of the translation open; -2 for none wanted
    int nextOldStyle = 0; // the older form numbers "o" 0 and each "t" after it
    QString* collecting = nullptr;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            path.append(name);
            const qsizetype depth = path.size();
            if (depth == 1 && name != QLatin1String("kvtml"))
                throw std::runtime_error("XML, but not a KDE vocabulary file: its root is <" +
                                         name.toStdString() + ">, not <kvtml>");
            if (depth == 3 && name == QLatin1String("identifier") &&
                path[1] == QLatin1String("identifiers")) {
                identifierId = xml.attributes().value(QLatin1String("id")).toInt();
                identifierName.clear();
                identifierLocale.clear();
            } else if (depth == 4 && path[2] == QLatin1String("identifier")) {
                if (name == QLatin1String("name"))
                    identifierName = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                else if (name == QLatin1String("locale"))
                    identifierLocale = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (name == QLatin1String("name") || name == QLatin1String("locale"))
                    path.removeLast(); // readElementText consumed its end
            } else if ((depth == 3 && name == QLatin1String("entry") &&
                        path[1] == QLatin1String("entries")) ||
                       (depth == 2 && name == QLatin1String("e"))) {
                if (kept.empty()) {
                    kept = {-1, 0, 1};
                    if (columns.given)
                        kept = {-1, 0, languages.resolve(columns.text),
                                languages.resolve(columns.answer)};
                }
                entries.push_back({int(xml.lineNumber()), true, {}, {}});
                nextOldStyle = 0;
            } else if (depth == 4 && name == QLatin1String("translation") &&
                       path[2] == QLatin1String("entry") && path[1] == QLatin1String("entries")) {
                bool isNumber = false;
                const int id = xml.attributes().value(QLatin1String("id")).toInt(&isNumber);
                // Languages past those wanted are never kept: nothing is sized by the number.
                translation = isNumber && kept.count(id) ? id : -2;
            } else if (depth == 5 && translation != -2 && path[3] == QLatin1String("translation")) {
                if (name == QLatin1String("text"))
                    collecting = &entries.back().texts[translation];
                else if (name == QLatin1String("comment") && translation == 0)
                    collecting = &entries.back().comments[0];
                else if (name == QLatin1String("image"))
                    collecting = &entries.back().images[translation];
            } else if (depth == 3 && path[1] == QLatin1String("e") &&
                       (name == QLatin1String("o") || name == QLatin1String("t"))) {
                const int id = name == QLatin1String("o") ? 0 : std::max(1, nextOldStyle);
                nextOldStyle = id + 1;
                if (kept.count(id))
                    collecting = &entries.back().texts[id];
            }
        } else if (token == QXmlStreamReader::Characters) {
            if (collecting)
                collecting->append(xml.text());
            const qsizetype depth = path.size();
            const bool inText =
                (depth >= 5 && path[1] == QLatin1String("entries") &&
                 path[2] == QLatin1String("entry") && path[3] == QLatin1String("translation") &&
                 (path[4] == QLatin1String("text") || path[4] == QLatin1String("comment"))) ||
                (depth >= 3 && path[1] == QLatin1String("e") &&
                 (path[2] == QLatin1String("o") || path[2] == QLatin1String("t")));
            if (inText && !entries.empty() && !xml.text().trimmed().isEmpty())
                entries.back().blank = false;
        } else if (token == QXmlStreamReader::EndElement) {
            const qsizetype depth = path.size();
            if (collecting && (depth == 5 || (depth == 3 && path[1] == QLatin1String("e"))))
                collecting = nullptr;
            if (depth == 4 && path[3] == QLatin1String("translation"))
                translation = -2;
            if (depth == 3 && path[2] == QLatin1String("identifier"))
                languages.add(identifierId, identifierName, identifierLocale);
            if (!path.isEmpty())
                path.removeLast();
        }
    }
    if (xml.hasError())
        throw std::runtime_error("line " + std::to_string(xml.lineNumber()) + ": " +
                                 xml.errorString().toStdString());
    if (entries.empty())
        throw std::runtime_error("a KDE vocabulary file without entries");

    const auto textOf = [](const KvtmlEntry& entry, int id) {
        const auto& from = id == -1 ? entry.comments : entry.texts;
        const auto found = from.find(std::max(id, 0));
        return found == from.end() ? QString() : found->second.trimmed();
    };
    int textId = 0, answerId = 1;
    if (columns.given) {
        textId = languages.resolve(columns.text);
        answerId = languages.resolve(columns.answer);
    } else {
        // The languages the file declares count; only a file that declares none is judged by
        // its entries (KDE's converter gave some a second language that copies the comment).
        bool secondLanguage = languages.count() > 1, comments = false;
        for (const KvtmlEntry& entry : entries) {
            secondLanguage =
                secondLanguage || (languages.count() == 0 && !textOf(entry, 1).isEmpty());
            comments = comments || !textOf(entry, -1).isEmpty();
        }
        if (!secondLanguage && comments) {
            textId = -1;
            answerId = 0;
            if (choice)
                *choice = "one language: each picture draws the comment and asks for the word";
        }
    }
    WordList list;
    for (const KvtmlEntry& entry : entries) {
        if (entry.blank) // as a blank line in a text list: KWordQuiz keeps empty rows
            continue;
        WordEntry word{entry.line, textOf(entry, textId), textOf(entry, answerId), {}, {}};
        fillInTheBlank(word);
        // A translation's picture is drawn in place of the text, asking for the word: the text's
        // own picture, else the answer's.
        for (const int id : {std::max(textId, 0), answerId})
            if (const auto image = entry.images.find(id); word.images.isEmpty() &&
                                                          image != entry.images.end() &&
                                                          !image->second.trimmed().isEmpty()) {
                word.images = {image->second.trimmed()};
                word.imagesBesideList = true;
            }
        if (word.answer.isEmpty())
            word.problem = missingLanguage(answerId, languages);
        else if (word.text.isEmpty() && textId == -1)
            word.problem = "no comment to draw";
        list.push_back(std::move(word));
    }
    return list;
}

void readWordList(const QString& name, const QByteArray& file, Columns columns, std::string* choice,
                  const WordSink& each) {
    const QByteArray bytes = utf8Of(file);
    const QByteArray start = bytes.left(64).trimmed();
    if (name.endsWith(QLatin1String(".kvtml"), Qt::CaseInsensitive) || start.startsWith("<?xml") ||
        start.startsWith("\xEF\xBB\xBF<?xml") || start.startsWith("<kvtml")) {
        // XML tells its own encoding. Vocabulary files are small, and read whole before any
        // entry is given, so that a broken end stops the run before it makes anything.
        for (WordEntry& entry : readKvtml(file, columns, choice))
            each(std::move(entry));
    } else {
        readTextList(bytes, columns, each,
                     name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive));
    }
}

WordList readWordList(const QString& name, const QByteArray& file, Columns columns,
                      std::string* choice) {
    WordList list;
    readWordList(name, file, columns, choice,
                 [&](WordEntry&& entry) { list.push_back(std::move(entry)); });
    return list;
}

} // namespace quorvals
