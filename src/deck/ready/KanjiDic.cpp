#include "ready/KanjiDic.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace quorvals {
namespace {

// The most text a KANJIDIC2 file may hold: Debian's is 16 MB.
constexpr std::size_t kMaxTextBytes = std::size_t(256) << 20;
constexpr std::size_t kChunk = std::size_t(1) << 16;

// A bad file's message, without the file's name.
struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where the text stops being UTF-8.
struct NotUtf8 {
    std::size_t at;
};

// How many bytes at the end of the text begin a UTF-8 sequence the next chunk finishes; throws
// NotUtf8 where a sequence is malformed, overlong, a surrogate or beyond U+10FFFF.
std::size_t checkUtf8(std::string_view text, std::size_t from) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = from;
    const std::size_t size = text.size();
    while (i < size) {
        // Eight bytes of ASCII at a step: the file is mostly markup.
        if (i + 8 <= size) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || lead > 0xF4)
            throw NotUtf8{i};
        if (i + length > size)
            return size - i;
        unsigned low = 0x80, high = 0xBF; // the second byte's range
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        else if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            throw NotUtf8{i};
        for (std::size_t k = 2; k < length; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80)
                throw NotUtf8{i};
        i += length;
    }
    return 0;
}

// The decompressed text a chunk at a time; a gzip file may hold several members one after the
// other. Only a regular file is read: a FIFO or a device would block or never end.
class GzipText {
public:
    explicit GzipText(const std::string& name) : FName(name) {
        const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error(name + ": " + std::strerror(errno));
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            throw std::runtime_error(name + ": not a regular file");
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        FFile = ::gzdopen(fd, "rb");
        if (!FFile) {
            ::close(fd);
            throw std::runtime_error(name + ": cannot read it");
        }
        // Half a chunk: zlib then inflates each chunk straight into the text, not through a
        // buffer of its own and a copy.
        ::gzbuffer(FFile, unsigned(kChunk / 2));
    }
    ~GzipText() { ::gzclose(FFile); }
    GzipText(const GzipText&) = delete;
    GzipText& operator=(const GzipText&) = delete;

    // Appends the next chunk; false at the end.
    bool readInto(std::string& text) {
        const std::size_t before = text.size();
        text.resize(before + kChunk);
        const int read = ::gzread(FFile, text.data() + before, unsigned(kChunk));
        if (read < 0) {
            int code = 0;
            const std::string reason = ::gzerror(FFile, &code);
            throw std::runtime_error(FName + ": " +
                                     (code == Z_ERRNO ? std::strerror(errno) : reason));
        }
        text.resize(before + std::size_t(read));
        FTotal += std::size_t(read);
        if (FTotal > kMaxTextBytes)
            throw std::runtime_error(FName + ": more than " + std::to_string(kMaxTextBytes >> 20) +
                                     " MB of text, which no KANJIDIC2 is");
        return read > 0;
    }

private:
    std::string FName;
    gzFile FFile = nullptr;
    std::size_t FTotal = 0;
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A table: names are most of the markup, and this is asked of each of their bytes.
constexpr std::array<bool, 256> kNameBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[std::size_t(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '_' || c == ':' || c == '-' ||
                                c == '.' || c >= 0x80;
    return table;
}();

bool isNameByte(char c) {
    return kNameBytes[static_cast<unsigned char>(c)];
}

// The line breaks in the text, eight bytes at a step: every byte read is counted, for the line
// an error names.
std::size_t lineBreaksIn(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t x = word ^ (kOnes * '\n'); // a zero byte where a break is
        // The high bit of each byte that is not zero, exactly (no carry between bytes).
        const std::uint64_t nonZero = ((x & kLow7) + kLow7) | x;
        count += std::size_t(((~nonZero >> 7) & kOnes) * kOnes >> 56);
    }
    return count + std::size_t(std::count(text.begin() + long(i), text.end(), '\n'));
}

// A pull reader of as much XML as KANJIDIC2 is made of, checked for well-formedness as it goes
// (every tag closed in order, attributes quoted, references known), over UTF-8 bytes that stay
// as they are: only the text of the elements kept is ever decoded.
class XmlScanner {
public:
    explicit XmlScanner(GzipText& input) : FInput(input) {}

    std::size_t line() const {
        return FLine + lineBreaksIn(std::string_view(FText).substr(0, FAt));
    }

    // True while at least `count` bytes are ahead, reading more as needed.
    bool have(std::size_t count) { return FText.size() - FAt >= count || readMore(count); }
    char peek(std::size_t ahead = 0) { return have(ahead + 1) ? FText[FAt + ahead] : '\0'; }
    bool startsWith(std::string_view text) {
        return have(text.size()) && std::string_view(FText).substr(FAt, text.size()) == text;
    }
    void skip(std::size_t count) { FAt += count; }
    void skipSpace() {
        while (have(1) && isSpace(FText[FAt]))
            ++FAt;
    }

    // The offset of `text` from here, reading on as needed; the end of the file is an error.
    std::size_t find(std::string_view text);
    std::string name();
    // Text up to the next '<' (or the quote ending an attribute), references decoded; appended
    // to `kept` unless it is null.
    void text(std::string* kept, char end = '<');

private:
    [[gnu::noinline]] bool readMore(std::size_t count) {
        while (FText.size() - FAt < count) {
            // What is read goes, but for a UTF-8 sequence still to be finished.
            if (const std::size_t done = std::min(FAt, FText.size() - FUnfinished); done > kChunk) {
                FLine += lineBreaksIn(std::string_view(FText).substr(0, done));
                FText.erase(0, done);
                FAt -= done;
            }
            const std::size_t checked = FText.size() - FUnfinished;
            if (FEnded || !FInput.readInto(FText)) {
                FEnded = true;
                if (FUnfinished > 0)
                    notUtf8(checked);
                return false;
            }
            try {
                FUnfinished = checkUtf8(FText, checked);
            } catch (const NotUtf8& bad) {
                notUtf8(bad.at);
            }
        }
        return true;
    }

    [[noreturn]] void notUtf8(std::size_t at) {
        FAt = at;
        throw Malformed("Encountered incorrectly encoded content.");
    }

    // At '&': a reference XML itself defines, or a character's number.
    void reference(std::string* kept) {
        std::size_t length = 1;
        while (have(length + 1) && FText[FAt + length] != ';' && length < 12)
            ++length;
        if (!have(length + 1) || FText[FAt + length] != ';')
            throw Malformed("Invalid entity reference: no ';' ends it.");
        const std::string_view body = std::string_view(FText).substr(FAt + 1, length - 1);
        std::string value;
        if (body == "amp")
            value = "&";
        else if (body == "lt")
            value = "<";
        else if (body == "gt")
            value = ">";
        else if (body == "quot")
            value = "\"";
        else if (body == "apos")
            value = "'";
        else if (body.size() > 1 && body[0] == '#') {
            const bool hex = body[1] == 'x';
            char32_t code = 0;
            const std::string_view digits = body.substr(hex ? 2 : 1);
            for (const char c : digits) {
                const int digit = c >= '0' && c <= '9'          ? c - '0'
                                  : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                : -1;
                if (digit < 0 || code > 0x10FFFF)
                    throw Malformed("Invalid character reference.");
                code = code * (hex ? 16 : 10) + char32_t(digit);
            }
            if (digits.empty() || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
                throw Malformed("Invalid character reference.");
            value = QString::fromUcs4(&code, 1).toStdString();
        } else {
            throw Malformed("Entity '" + std::string(body) + "' not declared.");
        }
        if (kept)
            kept->append(value);
        FAt += length + 1;
    }

    GzipText& FInput;
    std::string FText;
    std::size_t FAt = 0;
    std::size_t FLine = 1; // of FText's start
    bool FEnded = false;
    std::size_t FUnfinished = 0; // bytes of a UTF-8 sequence that the last piece left open
};

std::size_t XmlScanner::find(std::string_view text) {
    for (std::size_t from = 0;;) {
        const std::size_t found = std::string_view(FText).substr(FAt).find(text, from);
        if (found != std::string_view::npos)
            return found;
        from = FText.size() - FAt >= text.size() ? FText.size() - FAt - text.size() + 1 : 0;
        if (!have(FText.size() - FAt + 1))
            throw Malformed("Premature end of document.");
    }
}

std::string XmlScanner::name() {
    std::size_t length = 0;
    // Scanned within what is read; more is read only where a name meets its end.
    for (;;) {
        const char* const at = FText.data() + FAt;
        const std::size_t ahead = FText.size() - FAt;
        while (length < ahead && isNameByte(at[length]))
            ++length;
        if (length < ahead || !have(length + 1))
            break;
    }
    const char first = length ? FText[FAt] : '\0';
    if (length == 0 || (first >= '0' && first <= '9') || first == '-' || first == '.')
        throw Malformed("Invalid XML name.");
    std::string name = FText.substr(FAt, length);
    FAt += length;
    return name;
}

void XmlScanner::text(std::string* kept, char end) {
    while (have(1)) {
        const std::string_view ahead = std::string_view(FText).substr(FAt);
        const std::size_t stop = ahead.find(end);
        const std::string_view run = ahead.substr(0, stop);
        if (const std::size_t amp = run.find('&'); amp != std::string_view::npos) {
            if (kept)
                kept->append(run.substr(0, amp));
            FAt += amp;
            reference(kept);
            continue;
        }
        if (end != '<' && run.find('<') != std::string_view::npos)
            throw Malformed("Invalid attribute value: it holds '<'.");
        if (kept)
            kept->append(run);
        FAt += run.size();
        if (stop != std::string_view::npos)
            return;
    }
}

// Comments, processing instructions and the document type, where markup may stand between
// elements; false when the scanner is not at one.
bool skippedMarkup(XmlScanner& xml, bool prolog) {
    if (xml.startsWith("<!--")) {
        xml.skip(xml.find("-->") + 3);
    } else if (xml.startsWith("<?")) {
        const std::size_t end = xml.find("?>");
        if (prolog && xml.startsWith("<?xml ")) {
            // Only UTF-8 is read: it is what KANJIDIC2 is written in. Folded as ASCII, not by
            // the locale, which Qt may be setting on another thread meanwhile.
            std::string declaration(end, '\0');
            for (std::size_t i = 0; i < end; ++i) {
                const char c = xml.peek(i);
                declaration[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            }
            const std::size_t encoding = declaration.find("encoding");
            if (encoding != std::string::npos &&
                declaration.find("utf-8", encoding) == std::string::npos)
                throw Malformed("the text is not in UTF-8");
        }
        xml.skip(end + 2);
    } else if (prolog && xml.startsWith("<!DOCTYPE")) {
        // Its internal subset declares elements and attributes, which change nothing read here;
        // quotes and comments may hold brackets and '>'.
        xml.skip(9);
        int depth = 0;
        for (;;) {
            const char c = xml.peek();
            if (c == '\0')
                throw Malformed("Premature end of document.");
            if (xml.startsWith("<!--")) {
                xml.skip(xml.find("-->") + 3);
                continue;
            }
            if (c == '"' || c == '\'') {
                xml.skip(1);
                xml.skip(xml.find(std::string_view(&c, 1)) + 1);
                continue;
            }
            xml.skip(1);
            if (c == '[')
                ++depth;
            else if (c == ']')
                --depth;
            else if (c == '>' && depth <= 0)
                break;
        }
    } else {
        return false;
    }
    return true;
}

int numberIn(const std::string& text) {
    bool ok = false;
    const int number = QString::fromUtf8(text).trimmed().toInt(&ok);
    return ok ? number : 0;
}

// The elements kept, and where their text goes.
enum class Field { None, Literal, Frequency, Grade, Jlpt, Reading, Meaning };

Field fieldOf(std::string_view name) {
    if (name == "literal")
        return Field::Literal;
    if (name == "freq")
        return Field::Frequency;
    if (name == "grade")
        return Field::Grade;
    if (name == "jlpt")
        return Field::Jlpt;
    if (name == "reading")
        return Field::Reading;
    if (name == "meaning")
        return Field::Meaning;
    return Field::None;
}

void keep(Kanji& kanji, Field field, const std::string& text, const std::string& attribute,
          const KanjidicWanted& wanted) {
    switch (field) {
    case Field::Literal:
        kanji.literal = QString::fromUtf8(text);
        break;
    case Field::Frequency:
        kanji.frequency = numberIn(text);
        break;
    case Field::Grade:
        kanji.grade = numberIn(text);
        break;
    case Field::Jlpt:
        kanji.jlpt = numberIn(text);
        break;
    case Field::Reading:
        if (!wanted.readings)
            break;
        if (attribute == "ja_on")
            kanji.on.push_back(QString::fromUtf8(text));
        else if (attribute == "ja_kun")
            kanji.kun.push_back(QString::fromUtf8(text));
        break;
    case Field::Meaning: {
        const QString language =
            attribute.empty() ? QStringLiteral("en") : QString::fromUtf8(attribute);
        if (!wanted.meaningsIn || *wanted.meaningsIn == language) {
            QStringList& meanings = kanji.meanings[language];
            if (meanings.isEmpty() || !wanted.firstMeaningOnly)
                meanings.push_back(QString::fromUtf8(text));
        }
        break;
    }
    case Field::None:
        break;
    }
}

std::vector<Kanji> parse(XmlScanner& xml, const std::string& path, const KanjidicWanted& wanted) {
    if (xml.startsWith("\xEF\xBB\xBF"))
        xml.skip(3);
    for (;;) {
        xml.skipSpace();
        if (!skippedMarkup(xml, true))
            break;
    }
    if (xml.peek() != '<') {
        if (xml.peek() == '\0')
            throw Malformed("Premature end of document.");
        throw Malformed("Start tag expected.");
    }
    std::vector<Kanji> characters;
    characters.reserve(14 * 1024);
    Kanji kanji;
    std::vector<std::string> open;
    Field field = Field::None; // the kept element the text is in
    std::string fieldText, attribute;
    std::vector<std::string> seen; // the attributes of a tag
    bool root = false;
    for (;;) {
        xml.text(field == Field::None ? nullptr : &fieldText);
        if (!xml.have(1))
            throw Malformed("Premature end of document.");
        if (skippedMarkup(xml, false))
            continue;
        if (xml.startsWith("<![CDATA[")) {
            xml.skip(9);
            const std::size_t end = xml.find("]]>");
            if (field != Field::None)
                for (std::size_t i = 0; i < end; ++i)
                    fieldText.push_back(xml.peek(i));
            xml.skip(end + 3);
            continue;
        }
        xml.skip(1); // '<'
        if (xml.peek() == '/') {
            xml.skip(1);
            const std::string name = xml.name();
            xml.skipSpace();
            if (xml.peek() != '>' || open.empty() || open.back() != name)
                throw Malformed("Opening and ending tag mismatch.");
            xml.skip(1);
            open.pop_back();
            if (field != Field::None) {
                keep(kanji, field, fieldText, attribute, wanted);
                field = Field::None;
            } else if (name == "character" && !kanji.literal.isEmpty()) {
                characters.push_back(std::move(kanji));
                kanji = Kanji{};
            }
            if (open.empty())
                break;
            continue;
        }
        std::string name = xml.name();
        if (!root) {
            if (name != "kanjidic2")
                throw std::runtime_error(path + ": not KANJIDIC2 (no kanjidic2 element)");
            root = true;
        } else if (field != Field::None) {
            throw Malformed("Expected character data.");
        }
        const Field opened = open.empty() ? Field::None : fieldOf(name);
        const char* const attributeWanted = opened == Field::Reading   ? "r_type"
                                            : opened == Field::Meaning ? "m_lang"
                                                                       : nullptr;
        attribute.clear();
        seen.clear();
        for (;;) {
            const bool spaced = isSpace(xml.peek());
            xml.skipSpace();
            const char c = xml.peek();
            if (c == '>' || c == '/')
                break;
            if (!spaced)
                throw Malformed("Expected '>' or '/>' or an attribute.");
            std::string key = xml.name();
            xml.skipSpace();
            if (xml.peek() != '=')
                throw Malformed("Expected '=' after an attribute's name.");
            xml.skip(1);
            xml.skipSpace();
            const char quote = xml.peek();
            if (quote != '"' && quote != '\'')
                throw Malformed("Expected a quoted attribute value.");
            xml.skip(1);
            // Only the value kept is copied; every value is checked.
            xml.text(attributeWanted && key == attributeWanted ? &attribute : nullptr, quote);
            if (xml.peek() != quote)
                throw Malformed("Premature end of document.");
            xml.skip(1);
            if (std::find(seen.begin(), seen.end(), key) != seen.end())
                throw Malformed("Attribute '" + key + "' redefined.");
            seen.push_back(std::move(key));
        }
        if (xml.peek() == '/') {
            xml.skip(1);
            if (xml.peek() != '>')
                throw Malformed("Expected '>' after '/'.");
            xml.skip(1);
            if (open.empty())
                break;
            // An empty element of a kept name reads as empty text.
            if (opened != Field::None)
                keep(kanji, opened, {}, attribute, wanted);
            continue;
        }
        xml.skip(1); // '>'
        open.push_back(std::move(name));
        field = opened;
        fieldText.clear();
    }
    // After the root: only markup that is no element, and space.
    for (;;) {
        xml.skipSpace();
        if (!xml.have(1))
            break;
        if (!skippedMarkup(xml, false))
            throw Malformed("Extra content at end of document.");
    }
    return characters;
}

} // namespace

std::vector<Kanji> readKanjidic(const std::string& path, const KanjidicWanted& wanted) {
    try {
        GzipText input(path);
        XmlScanner xml(input);
        std::vector<Kanji> characters;
        try {
            characters = parse(xml, path, wanted);
        } catch (const Malformed& error) {
            throw std::runtime_error(path + ": line " + std::to_string(xml.line()) + ": " +
                                     error.what());
        }
        if (characters.empty())
            throw std::runtime_error(path + ": the file has no characters");
        return characters;
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string("Cannot read KANJIDIC2: ") + error.what() +
                                 ". Debian's kanjidic-xml package installs it.");
    }
}

} // namespace quorvals
