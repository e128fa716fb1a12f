#include "kvtml/Kvtml.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <QBuffer>
#include <QRegularExpression>
#include <QXmlStreamReader>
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

// What of an entry is kept: a translation's text, the first translation's comment, or a
// translation's picture, each by its language number.
enum class Part { Text, Comment, Image };
struct Slot {
    Part part;
    int id;
};
constexpr std::size_t kMaxSlots = 5;

// The entries read, each as only the texts its columns can need, their characters run together
// in one store that grows by blocks and shrinks as the entries are given: a file of millions of
// small entries takes a few times its bytes, not the tens that maps of strings took.
class KvtmlEntries {
public:
    struct Entry {
        int line = 0;
        bool blank = true; // no text in any language, wanted or not
        std::array<std::uint32_t, kMaxSlots> lengths{};
    };

    bool empty() const { return FEntries.empty(); }
    bool slotsChosen() const { return !FSlots.empty(); }
    void chooseSlots(std::vector<Slot> chosen) { FSlots = std::move(chosen); }
    // Whether any entry's slot holds more than spaces.
    bool anyIn(std::size_t slot) const { return FAnyIn[slot]; }

    void start(int line) {
        FOpen = {line, true, {}};
        for (QString& text : FTexts)
            text.clear();
    }
    void markNotBlank() { FOpen.blank = false; }
    void append(Part part, int id, const QString& text) {
        for (std::size_t slot = 0; slot < FSlots.size(); ++slot)
            if (FSlots[slot].part == part && FSlots[slot].id == id)
                FTexts[slot].append(text);
    }
    void finish() {
        for (std::size_t slot = 0; slot < FSlots.size(); ++slot) {
            FOpen.lengths[slot] = std::uint32_t(FTexts[slot].size());
            FChars.insert(FChars.end(), FTexts[slot].utf16(),
                          FTexts[slot].utf16() + FTexts[slot].size());
            FAnyIn[slot] = FAnyIn[slot] || !QStringView(FTexts[slot]).trimmed().isEmpty();
        }
        FEntries.push_back(FOpen);
    }

    // Takes the first entry and its slots' texts out of the store.
    Entry takeFirst(std::array<QString, kMaxSlots>& texts) {
        const Entry entry = FEntries.front();
        FEntries.pop_front();
        for (std::size_t slot = 0; slot < FSlots.size(); ++slot) {
            const std::uint32_t length = entry.lengths[slot];
            texts[slot].resize(qsizetype(length));
            std::copy_n(FChars.begin(), length, reinterpret_cast<char16_t*>(texts[slot].data()));
            FChars.erase(FChars.begin(), FChars.begin() + length);
        }
        return entry;
    }

private:
    std::vector<Slot> FSlots;
    std::deque<Entry> FEntries;
    std::deque<char16_t> FChars;
    Entry FOpen;
    std::array<QString, kMaxSlots> FTexts; // the open entry's
    std::array<bool, kMaxSlots> FAnyIn{};
};

// Reads the elements of a vocabulary file, one function each, keeping the texts of only the
// languages wanted.
class KvtmlReader {
public:
    // Read from a device, the XML is decoded a block at a time, never all at once.
    KvtmlReader(const QByteArray& bytes, const Columns& columns) : FColumns(columns) {
        FBuffer.setData(bytes);
        FBuffer.open(QIODevice::ReadOnly);
        FXml.setDevice(&FBuffer);
    }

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
    KvtmlEntries& entries() { return FEntries; }
    // The language numbers of the columns, which the first entry resolves.
    int textId() const { return FTextId; }
    int answerId() const { return FAnswerId; }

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
        if (!FEntries.slotsChosen()) {
            const auto textOf = [](int id) {
                return id == -1 ? Slot{Part::Comment, 0} : Slot{Part::Text, id};
            };
            if (FColumns.given) {
                FTextId = FLanguages.resolve(FColumns.text);
                FAnswerId = FLanguages.resolve(FColumns.answer);
                FEntries.chooseSlots({textOf(FTextId),
                                      textOf(FAnswerId),
                                      {Part::Image, std::max(FTextId, 0)},
                                      {Part::Image, FAnswerId}});
            } else {
                // Which of the first two languages or the comment are asked for is known only
                // once every entry is read.
                FEntries.chooseSlots(
                    {textOf(0), textOf(1), textOf(-1), {Part::Image, 0}, {Part::Image, 1}});
            }
        }
        FEntries.start(int(FXml.lineNumber()));
    }

    void readEntry() {
        startEntry();
        while (FXml.readNextStartElement()) {
            if (FXml.name() == kTranslation)
                readTranslation();
            else
                skip();
        }
        FEntries.finish();
    }

    void readTranslation() {
        bool isNumber = false;
        const int id = FXml.attributes().value(kId).toInt(&isNumber);
        // Languages past those wanted are never kept: nothing is sized by the number.
        while (FXml.readNextStartElement()) {
            if (FXml.name() == kText)
                keepText(isNumber, Part::Text, id);
            else if (FXml.name() == kComment)
                keepText(isNumber, Part::Comment, id);
            else if (FXml.name() == kImage)
                keepText(isNumber, Part::Image, id);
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
                keepText(true, Part::Text, id);
            } else {
                skip();
            }
        }
        FEntries.finish();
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

    // Reads the text of the element open, keeping it where a slot wants it; any text, wanted
    // or not, makes the entry no blank one.
    void keepText(bool isNumber, Part part, int id) {
        const QString text = elementText();
        if (!text.trimmed().isEmpty())
            FEntries.markNotBlank();
        if (isNumber)
            FEntries.append(part, id, text);
    }

    QBuffer FBuffer;
    QXmlStreamReader FXml;
    const Columns& FColumns;
    KvtmlLanguages FLanguages;
    KvtmlEntries FEntries;
    int FTextId = 0;
    int FAnswerId = 1;
};

// The columns a file's entries are read by: those given, else the first two languages, or for a
// file of one language whose entries have comments, the comment and the word.
// Gives the language numbers, and the slots of the text, the answer and the two pictures.
struct Chosen {
    int textId, answerId;
    std::size_t text, answer;
    std::array<std::size_t, 2> images;
};
Chosen chosenColumns(KvtmlReader& reader, const Columns& columns, std::string* choice) {
    if (columns.given)
        return {reader.textId(), reader.answerId(), 0, 1, {2, 3}};
    // The languages the file declares count; only a file that declares none is judged by
    // its entries (KDE's converter gave some a second language that copies the comment).
    const std::size_t languages = reader.languages().count();
    const bool secondLanguage = languages > 1 || (languages == 0 && reader.entries().anyIn(1));
    if (secondLanguage || !reader.entries().anyIn(2))
        return {0, 1, 0, 1, {3, 4}};
    if (choice)
        *choice = "one language: each picture draws the comment and asks for the word";
    return {-1, 0, 2, 0, {3, 3}};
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

void readKvtml(const QByteArray& bytes, const Columns& columns, std::string* choice,
               const WordSink& each) {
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
    KvtmlEntries& entries = reader.entries();
    if (entries.empty())
        throw std::runtime_error("a KDE vocabulary file without entries");

    const Chosen chosen = chosenColumns(reader, columns, choice);
    std::array<QString, kMaxSlots> texts;
    while (!entries.empty()) {
        const KvtmlEntries::Entry entry = entries.takeFirst(texts);
        if (entry.blank) // as a blank line in a text list: KWordQuiz keeps empty rows
            continue;
        WordEntry word{
            entry.line, texts[chosen.text].trimmed(), texts[chosen.answer].trimmed(), {}, {}};
        fillInTheBlank(word);
        // A translation's picture is drawn in place of the text, asking for the word: the text's
        // own picture, else the answer's.
        for (const std::size_t slot : chosen.images)
            if (const QString image = texts[slot].trimmed();
                word.images.isEmpty() && !image.isEmpty()) {
                word.images = {image};
                word.imagesBesideList = true;
            }
        if (word.answer.isEmpty())
            word.problem = missingLanguage(chosen.answerId, reader.languages());
        else if (word.text.isEmpty() && chosen.textId == -1)
            word.problem = "no comment to draw";
        each(std::move(word));
    }
}

} // namespace quorvals
