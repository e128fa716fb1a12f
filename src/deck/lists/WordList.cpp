#include "lists/WordList.h"

#include "Cloze.h"
#include "kvtml/Kvtml.h"
#include "lists/ClozeText.h"
#include "lists/FieldText.h"
#include "lists/Spreadsheet.h"

#include <algorithm>
#include <map>
#include <optional>
#include <QRegularExpression>
#include <QStringDecoder>
#include <stdexcept>
#include <vector>

namespace quorvals {

void readTextList(const QByteArray& bytes, const Columns& columns, const WordSink& each,
                  bool spreadsheet);

namespace {

// Of each line, counting from 1, whether it is not valid UTF-8: a bit a line, where a set of
// 20 million broken lines took 1.3 GB. A line ends at CR, LF or CR LF, as the reader's do, so
// that a line is judged by its own bytes in a file of any line ends.
class LinesNotUtf8 {
public:
    bool count(int line) const { return std::size_t(line) < FBroken.size() && FBroken[line]; }
    bool empty() const { return FFirst == 0; }
    int first() const { return FFirst; }
    void insert(int line) {
        if (FBroken.size() <= std::size_t(line))
            FBroken.resize(std::size_t(line) + 1);
        FBroken[std::size_t(line)] = true;
        if (FFirst == 0)
            FFirst = line;
    }

private:
    std::vector<bool> FBroken;
    int FFirst = 0;
};

LinesNotUtf8 linesNotUtf8(const QByteArray& bytes) {
    LinesNotUtf8 lines;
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
        QString rest = FText.mid(start, FPosition - start);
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

// What the headers of a note export say of the lines after them.
struct ExportHeaders {
    QChar separator = '\t';
    bool html = false;
    bool anki = false; // a note export: its fields are read by its rules
    bool oneLineAnswers = false;
    TextColumns columns;

    // A comment line: a header when it is one of those known, else nothing.
    void read(const QString& header) {
        const qsizetype colon = header.indexOf(':');
        if (colon < 0)
            return;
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
            columns.setLabels(RecordReader(labels).fields(separator));
            anki = true;
        } else if (key.endsWith(QLatin1String(" column"))) {
            const QString what = key.chopped(7).trimmed();
            bool isNumber = false;
            const int column = value.toInt(&isNumber);
            if (isNumber && column > 0 &&
                QStringList{"guid", "notetype", "deck", "tags"}.contains(what)) {
                columns.mark(column, what);
                anki = true;
            }
        }
    }

    // The entry of a line's fields, the text and the answer from the columns wanted.
    WordEntry entryOf(int line, const QStringList& fields, std::pair<int, int> wanted) const {
        const auto [textColumn, answerColumn] = wanted;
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
            else if (oneLineAnswers && read.content.text.trimmed().contains('\n'))
                entry.problem = "the answer is several lines, as Mnemosyne's text export writes a "
                                "vocabulary card (pronunciation, meaning, notes): its .cards "
                                "export keeps the fields apart";
        }
        return entry;
    }
};

} // namespace

int firstLineNotUtf8(const QByteArray& bytes) {
    return linesNotUtf8(bytes).first();
}

void readTextList(const QByteArray& bytes, const Columns& columns, const WordSink& each,
                  bool spreadsheet) {
    const LinesNotUtf8 broken = linesNotUtf8(bytes);
    const qsizetype mark = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // A spreadsheet's list has no header line of Anki's: its first record tells the separator.
    spreadsheet = spreadsheet && !QByteArrayView(bytes).sliced(mark).startsWith("#");
    bool firstRecord = spreadsheet;

    std::size_t entries = 0;
    ExportHeaders headers;
    headers.html = columns.mnemosyneText;
    headers.oneLineAnswers = columns.mnemosyneText;
    if (spreadsheet)
        headers.separator = spreadsheetSeparator(QByteArrayView(bytes).sliced(mark));
    std::optional<std::pair<int, int>> wanted;
    RecordReader reader(QByteArrayView(bytes).sliced(mark));
    while (!reader.atEnd()) {
        reader.forget();
        const int line = reader.line();
        if (reader.atComment()) {
            headers.read(reader.restOfLine());
            continue;
        }
        QStringList fields = reader.fields(headers.separator);
        if (fields.join(QString()).trimmed().isEmpty())
            continue;
        if (spreadsheet) // a cell's line breaks as the text's
            for (QString& field : fields)
                field.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (std::exchange(firstRecord, false) &&
            (columns.header == Columns::Header::Yes ||
             (columns.header == Columns::Header::Guess && isHeaderRow(fields, columns)))) {
            headers.columns.setLabels(fields);
            continue;
        }
        if (!wanted)
            wanted = headers.columns.resolve(columns);
        ++entries;
        if (broken.count(line)) {
            each({line, {}, {}, "the line is not valid UTF-8", {}});
            continue;
        }
        // A cloze note's text makes a picture of each deletion, as Anki makes its cards.
        const int textColumn = wanted->first;
        if (headers.anki && textColumn <= fields.size())
            if (const std::set<int> numbers = clozeNumbers(fields[textColumn - 1]);
                !numbers.empty()) {
                for (const int number : numbers) {
                    ClozeText cloze = clozeText(fields[textColumn - 1], number, headers.html);
                    each({line,
                          std::move(cloze.text),
                          std::move(cloze.answer),
                          std::move(cloze.problem),
                          {}});
                }
                continue;
            }
        each(headers.entryOf(line, fields, *wanted));
    }
    if (entries == 0)
        throw std::runtime_error("no entries: every line is blank or a comment");
}

void readTextList(const QByteArray& bytes, const Columns& columns, const WordSink& each) {
    readTextList(bytes, columns, each, false);
}

WordList readTextList(const QByteArray& bytes, const Columns& columns) {
    WordList list;
    readTextList(bytes, columns, [&](WordEntry&& entry) { list.push_back(std::move(entry)); });
    return list;
}

void readWordList(const QString& name, const QByteArray& file, const Columns& columns,
                  std::string* choice, const WordSink& each) {
    const QByteArray bytes = utf8Of(file);
    const QByteArray start = bytes.left(64).trimmed();
    if (name.endsWith(QLatin1String(".kvtml"), Qt::CaseInsensitive) || start.startsWith("<?xml") ||
        start.startsWith("\xEF\xBB\xBF<?xml") || start.startsWith("<kvtml")) {
        // XML tells its own encoding. Vocabulary files are read whole before any entry is
        // given, so that a broken end stops the run before it makes anything.
        readKvtml(file, columns, choice, each);
    } else {
        readTextList(bytes, columns, each,
                     name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive));
    }
}

WordList readWordList(const QString& name, const QByteArray& file, const Columns& columns,
                      std::string* choice) {
    WordList list;
    readWordList(name, file, columns, choice,
                 [&](WordEntry&& entry) { list.push_back(std::move(entry)); });
    return list;
}

} // namespace quorvals
