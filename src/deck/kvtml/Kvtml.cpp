#include "kvtml/Kvtml.h"

#include <algorithm>
#include <map>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <set>
#include <stdexcept>

namespace quorvals {
namespace {

// The elements read; any other is passed over with what it holds.
constexpr QLatin1String kKvtml("kvtml");
constexpr QLatin1String kIdentifiers("identifiers");
constexpr QLatin1String kIdentifier("identifier");
constexpr QLatin1String kName("name");
constexpr QLatin1String kLocale("locale");
constexpr QLatin1String kEntries("entries");
constexpr QLatin1String kEntry("entry");
constexpr QLatin1String kTranslation("translation");
constexpr QLatin1String kText("text");
constexpr QLatin1String kComment("comment");
constexpr QLatin1String kImage("image");
// The older form: <e> entries of an <o> original and <t> translations.
constexpr QLatin1String kOldEntry("e");
constexpr QLatin1String kOldOriginal("o");
constexpr QLatin1String kOldTranslation("t");
constexpr QLatin1String kId("id");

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

// An entry's text in a language, or its first language's comment for -1.
QString textOf(const KvtmlEntry& entry, int id) {
    const auto& from = id == -1 ? entry.comments : entry.texts;
    const auto found = from.find(std::max(id, 0));
    return found == from.end() ? QString() : found->second.trimmed();
}

// Reads the elements of a vocabulary file, one function each, keeping the texts of only the
// languages wanted.
class KvtmlReader {
public:
    KvtmlReader(const QByteArray& bytes, const Columns& columns) : FXml(bytes), FColumns(columns) {}

    // Throws std::runtime_error "line N: <reason>" for broken XML.
    void read() {
        if (FXml.readNextStartElement()) {
            if (FXml.name() != kKvtml)
                throw std::runtime_error("XML, but not a KDE vocabulary file: its root is <" +
                                         FXml.name().toString().toStdString() + ">, not <kvtml>");
            readKvtml();
        }
        while (!FXml.atEnd())
            FXml.readNext(); // what follows the root is still judged
        if (FXml.hasError())
            throw std::runtime_error("line " + std::to_string(FXml.lineNumber()) + ": " +
                                     FXml.errorString().toStdString());
    }

    const KvtmlLanguages& languages() const { return FLanguages; }
    const std::vector<KvtmlEntry>& entries() const { return FEntries; }

private:
    void readKvtml() {
        while (FXml.readNextStartElement()) {
            if (FXml.name() == kIdentifiers)
                readIdentifiers();
            else if (FXml.name() == kEntries)
                readEntries();
            else if (FXml.name() == kOldEntry)
                readOldEntry();
            else
                skip();
        }
    }

    void readIdentifiers() {
        while (FXml.readNextStartElement()) {
            if (FXml.name() == kIdentifier)
                readIdentifier();
            else
                skip();
        }
    }

    void readIdentifier() {
        const int id = FXml.attributes().value(kId).toInt();
        QString name, locale;
        while (FXml.readNextStartElement()) {
            if (FXml.name() == kName)
                name = elementText();
            else if (FXml.name() == kLocale)
                locale = elementText();
            else
                skip();
        }
        FLanguages.add(id, name, locale);
    }

    void readEntries() {
        while (FXml.readNextStartElement()) {
            if (FXml.name() == kEntry)
                readEntry();
            else
                skip();
        }
    }

    // Only once the languages are known can a column name one; they come before the entries.
    void startEntry() {
        if (FKept.empty()) {
            FKept = {-1, 0, 1};
            if (FColumns.given)
                FKept = {-1, 0, FLanguages.resolve(FColumns.text),
                         FLanguages.resolve(FColumns.answer)};
        }
        FEntries.push_back({int(FXml.lineNumber()), true, {}, {}, {}});
    }

    void readEntry() {
        startEntry();
        while (FXml.readNextStartElement()) {
            if (FXml.name() == kTranslation)
                readTranslation();
            else
                skip();
        }
    }

    void readTranslation() {
        bool isNumber = false;
        const int id = FXml.attributes().value(kId).toInt(&isNumber);
        // Languages past those wanted are never kept: nothing is sized by the number.
        const bool kept = isNumber && FKept.count(id);
        while (FXml.readNextStartElement()) {
            if (FXml.name() == kText)
                keepText(kept ? &FEntries.back().texts[id] : nullptr);
            else if (FXml.name() == kComment)
                keepText(kept && id == 0 ? &FEntries.back().comments[0] : nullptr);
            else if (FXml.name() == kImage)
                keepText(kept ? &FEntries.back().images[id] : nullptr);
            else
                skip();
        }
    }

    void readOldEntry() {
        startEntry();
        int next = 0; // the older form numbers "o" 0 and each "t" after it
        while (FXml.readNextStartElement()) {
            if (FXml.name() == kOldOriginal || FXml.name() == kOldTranslation) {
                const int id = FXml.name() == kOldOriginal ? 0 : std::max(1, next);
                next = id + 1;
                keepText(FKept.count(id) ? &FEntries.back().texts[id] : nullptr);
            } else {
                skip();
            }
        }
    }

    // The reader holds every element open, so its memory grows with the depth; a vocabulary file
    // nests five deep. Every element this reader does not know is walked here, never by Qt's
    // own skipping, so that none goes deeper unbounded.
    static constexpr int kMaxDepth = 64;

    // The text of the element open, its children's included, leaving the reader at its end.
    QString elementText() {
        QString text;
        walkToEnd(&text);
        return text;
    }

    void skip() { walkToEnd(nullptr); }

    void walkToEnd(QString* text) {
        for (int depth = 1; depth > 0 && !FXml.atEnd();) {
            switch (FXml.readNext()) {
            case QXmlStreamReader::StartElement:
                if (++depth > kMaxDepth)
                    throw std::runtime_error("line " + std::to_string(FXml.lineNumber()) +
                                             ": elements nested more than " +
                                             std::to_string(kMaxDepth) +
                                             " deep, far deeper than a vocabulary file's");
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                if (text)
                    text->append(FXml.text());
                break;
            default:
                break;
            }
        }
    }

    // Reads the text of the element open, into `into` unless it is not wanted; any text, wanted
    // or not, makes the entry no blank one.
    void keepText(QString* into) {
        const QString text = elementText();
        if (!text.trimmed().isEmpty())
            FEntries.back().blank = false;
        if (into)
            into->append(text);
    }

    QXmlStreamReader FXml;
    const Columns& FColumns;
    KvtmlLanguages FLanguages;
    std::vector<KvtmlEntry> FEntries;
    std::set<int> FKept; // the language numbers whose texts are kept
};

// The columns a file's entries are read by: those given, else the first two languages, or for a
// file of one language whose entries have comments, the comment and the word.
std::pair<int, int> chosenColumns(const KvtmlReader& reader, const Columns& columns,
                                  std::string* choice) {
    if (columns.given)
        return {reader.languages().resolve(columns.text),
                reader.languages().resolve(columns.answer)};
    // The languages the file declares count; only a file that declares none is judged by
    // its entries (KDE's converter gave some a second language that copies the comment).
    const std::size_t languages = reader.languages().count();
    bool secondLanguage = languages > 1, comments = false;
    for (const KvtmlEntry& entry : reader.entries()) {
        secondLanguage = secondLanguage || (languages == 0 && !textOf(entry, 1).isEmpty());
        comments = comments || !textOf(entry, -1).isEmpty();
    }
    if (secondLanguage || !comments)
        return {0, 1};
    if (choice)
        *choice = "one language: each picture draws the comment and asks for the word";
    return {-1, 0};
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

WordList readKvtml(const QByteArray& bytes, const Columns& columns, std::string* choice) {
    const QString encoding = declaredEncoding(bytes);
    if (!bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF") &&
        (encoding.isEmpty() || encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0))
        if (const int line = firstLineNotUtf8(bytes))
            throw std::runtime_error("line " + std::to_string(line) +
                                     ": not valid UTF-8, which the file " +
                                     (encoding.isEmpty() ? "is taken to be" : "declares") +
                                     " (was it saved in another encoding?)");
    KvtmlReader reader(bytes, columns);
    reader.read();
    if (reader.entries().empty())
        throw std::runtime_error("a KDE vocabulary file without entries");

    const auto [textId, answerId] = chosenColumns(reader, columns, choice);
    WordList list;
    for (const KvtmlEntry& entry : reader.entries()) {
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
            word.problem = missingLanguage(answerId, reader.languages());
        else if (word.text.isEmpty() && textId == -1)
            word.problem = "no comment to draw";
        list.push_back(std::move(word));
    }
    return list;
}

} // namespace quorvals
