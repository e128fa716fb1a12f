/*
 * Reads a word list, KVTML or delimited text, into entries of line number, text, answer and a
 * reason when the line cannot be used. readWordList first turns a file with a UTF-16 byte order
 * mark into UTF-8, then picks the reader by name or by how the file starts. The text reader marks
 * lines that are not valid UTF-8 from the raw bytes, then walks the decoded text with
 * RecordReader, obeying "#separator:" and "#html:" header lines. Both readers pass each record's
 * columns to addEntry, which picks the text and the answer.
 */
#include "WordList.h"

#include "FieldText.h"

#include <map>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <set>
#include <stdexcept>

namespace quorvals {
namespace {

// The lines, counting from 1, that are not valid UTF-8. A line ends at CR, LF or CR LF, as the
// reader's do, so that a line is judged by its own bytes in a file of any line ends.
std::set<int> linesNotUtf8(const QByteArray& bytes) {
    std::set<int> lines;
    int number = 1;
    qsizetype start = 0;
    const auto check = [&](qsizetype end) {
        // A fresh stateless decoder for each line, so a broken sequence at one line's end never
        // marks the next line.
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
    // The last line, which has no line end after it; an empty one decodes without error and is
    // never marked.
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
    // The two mark bytes are dropped before decoding; an odd byte count cannot be whole UTF-16
    // units.
    const QString text = decoder(QByteArrayView(file).sliced(2));
    // The decoder lets a lone surrogate through.
    if (file.size() % 2 != 0 || decoder.hasError() || !QStringView(text).isValidUtf16())
        throw std::runtime_error("the file starts as UTF-16 but is not valid UTF-16");
    return text.toUtf8();
}

// Names match in any case, and any other single character stands for itself, so "Comma" and ","
// both give ','; an unknown longer name gives a null QChar, which readTextList takes as no change.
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

class RecordReader {
public:
    explicit RecordReader(const QString& text) : FText(text) {}

    bool atEnd() const { return FPosition >= FText.size(); }
    int line() const { return FLine; }
    bool atComment() const { return FText[FPosition] == '#'; }

    QString restOfLine() {
        const qsizetype start = FPosition;
        while (!atEnd() && FText[FPosition] != '\n' && FText[FPosition] != '\r')
            ++FPosition;
        const QString rest = FText.mid(start, FPosition - start);
        endLine();
        return rest;
    }

    // Always yields at least one field, so an empty line gives one empty field; the line end after
    // the last field is consumed.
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
    bool atLineEnd() const {
        return atEnd() || FText[FPosition] == '\n' || FText[FPosition] == '\r';
    }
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
        // Leading spaces are skipped unless space is the separator, where each one ends an empty
        // field.
        while (!atLineEnd() && FText[FPosition] == ' ' && separator != ' ')
            ++FPosition;
        // Inside quotes a doubled quote is one literal quote and a lone quote ends the field; text
        // after it up to the separator is appended, so "ab"c gives abc, and an unclosed quote runs
        // to the end of the text.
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
        while (!atLineEnd() && FText[FPosition] != separator)
            value.append(FText[FPosition++]);
        return value.trimmed();
    }

    const QString& FText;
    qsizetype FPosition = 0;
    int FLine = 1;
};

// Column numbers count from 1; a missing text column reads as empty, while a missing answer column
// keeps the entry with a reason, so with the answer in column 2 the line "cat" gives "there is no
// answer in column 2".
void addEntry(WordList& list, int line, const QStringList& columns, Columns wanted) {
    const auto column = [&](int number) {
        return number <= columns.size() ? columns[number - 1] : QString();
    };
    const QString answer = column(wanted.answer);
    if (wanted.answer > columns.size()) {
        list.push_back({line, column(wanted.text), answer,
                        "there is no answer in column " + std::to_string(wanted.answer)});
        return;
    }
    list.push_back({line, column(wanted.text), answer, {}});
}

} // namespace

WordList readTextList(const QByteArray& bytes, Columns columns) {
    // Checked on the raw bytes, as fromUtf8 replaces bad sequences; a record is looked up by the
    // line it starts on.
    const std::set<int> broken = linesNotUtf8(bytes);
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    WordList list;
    QChar separator = '\t';
    bool html = false;
    RecordReader reader(text);
    while (!reader.atEnd()) {
        const int line = reader.line();
        if (reader.atComment()) {
            const QString header = reader.restOfLine();
            const qsizetype colon = header.indexOf(':');
            // Without a colon, indexOf gives -1 and mid takes the rest of the line as the key with
            // an empty value, so "#html" turns html off.
            const QString key = header.mid(1, colon - 1).trimmed().toLower();
            const QString value = colon < 0 ? QString() : header.mid(colon + 1).trimmed();
            // An unrecognised separator name keeps the one before; other keys are ignored.
            if (key == QLatin1String("separator") && !separatorNamed(value).isNull())
                separator = separatorNamed(value);
            else if (key == QLatin1String("html"))
                html = value.toLower() == QLatin1String("true");
            continue;
        }
        QStringList fields = reader.fields(separator);
        if (fields.join(QString()).trimmed().isEmpty())
            continue;
        if (broken.count(line)) {
            list.push_back({line, {}, {}, "the line is not valid UTF-8"});
            continue;
        }
        if (html)
            for (QString& field : fields)
                field = fieldContentOfHtml(field).text;
        addEntry(list, line, fields, columns);
    }
    return list;
}

WordList readKvtml(const QByteArray& bytes, Columns columns) {
    WordList list;
    QXmlStreamReader xml(bytes);
    // An entry's translations by their language number; the older form numbers "o" 0 and
    // each "t" after it.
    std::map<int, QString> translations;
    int entryLine = 0;
    int nextOldStyle = 0;
    int depthInTranslation = 0;
    int translation = -1;
    const auto endEntry = [&] {
        // Columns run to the highest language number with gaps left empty: translations 0 and 2
        // give three fields, the middle one empty.
        const int count = translations.empty() ? 0 : translations.rbegin()->first + 1;
        QStringList fields;
        for (int i = 0; i < count; ++i)
            fields.append(translations.count(i) ? translations[i] : QString());
        addEntry(list, entryLine, fields, columns);
        translations.clear();
    };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            // Counts nesting inside a translation, so only its direct text child is read and
            // nested end tags are not taken for the entry's end.
            if (depthInTranslation > 0) {
                // readElementText() consumes the end of the element, so only others go deeper.
                if (depthInTranslation == 1 && name == QLatin1String("text"))
                    translations[translation] = xml.readElementText().trimmed();
                else
                    ++depthInTranslation;
            } else if (name == QLatin1String("entry") || name == QLatin1String("e")) {
                entryLine = int(xml.lineNumber());
                translations.clear();
                nextOldStyle = 0;
            } else if (name == QLatin1String("translation")) {
                translation = xml.attributes().value(QLatin1String("id")).toInt();
                depthInTranslation = 1;
            } else if (name == QLatin1String("o") || name == QLatin1String("t")) {
                translations[nextOldStyle++] = xml.readElementText().trimmed();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depthInTranslation > 0)
                --depthInTranslation;
            else if (xml.name() == QLatin1String("entry") || xml.name() == QLatin1String("e"))
                endEntry();
        }
    }
    if (xml.hasError())
        throw std::runtime_error("line " + std::to_string(xml.lineNumber()) + ": " +
                                 xml.errorString().toStdString());
    return list;
}

WordList readWordList(const QString& name, const QByteArray& file, Columns columns) {
    const QByteArray bytes = utf8Of(file);
    // Only the first 64 bytes, trimmed, are looked at, so a declaration after more leading
    // whitespace than that is not seen.
    const QByteArray start = bytes.left(64).trimmed();
    if (name.endsWith(QLatin1String(".kvtml"), Qt::CaseInsensitive) || start.startsWith("<?xml") ||
        start.startsWith("\xEF\xBB\xBF<?xml") || start.startsWith("<kvtml"))
        return readKvtml(file, columns); // XML tells its own encoding
    return readTextList(bytes, columns);
}

} // namespace quorvals
