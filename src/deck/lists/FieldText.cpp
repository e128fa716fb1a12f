#include "lists/FieldText.h"

#include <QRegularExpression>
#include <set>
#include <utility>

namespace quorvals {
namespace {

// A named entity's character, or a null character. Beyond the markup's own, the names Anki's
// editor and HTML 4 use for Latin-1 and Greek letters and common signs.
QString namedEntity(QStringView name) {
    static const std::pair<const char*, char16_t> named[] = {
        {"nbsp", 0xA0},    {"amp", '&'},      {"lt", '<'},        {"gt", '>'},
        {"quot", '"'},     {"apos", '\''},    {"shy", 0xAD},      {"copy", 0xA9},
        {"reg", 0xAE},     {"trade", 0x2122}, {"hellip", 0x2026}, {"mdash", 0x2014},
        {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019},  {"ldquo", 0x201C},
        {"rdquo", 0x201D}, {"laquo", 0xAB},   {"raquo", 0xBB},    {"bull", 0x2022},
        {"middot", 0xB7},  {"deg", 0xB0},     {"plusmn", 0xB1},   {"times", 0xD7},
        {"divide", 0xF7},  {"micro", 0xB5},   {"para", 0xB6},     {"sect", 0xA7},
        {"cent", 0xA2},    {"pound", 0xA3},   {"euro", 0x20AC},   {"yen", 0xA5},
        {"frac12", 0xBD},  {"frac14", 0xBC},  {"frac34", 0xBE},   {"sup1", 0xB9},
        {"sup2", 0xB2},    {"sup3", 0xB3},    {"iexcl", 0xA1},    {"iquest", 0xBF},
        {"aelig", 0xE6},   {"AElig", 0xC6},   {"oslash", 0xF8},   {"Oslash", 0xD8},
        {"szlig", 0xDF},   {"eth", 0xF0},     {"ETH", 0xD0},      {"thorn", 0xFE},
        {"THORN", 0xDE},   {"ordf", 0xAA},    {"ordm", 0xBA},     {"not", 0xAC},
        {"larr", 0x2190},  {"rarr", 0x2192},  {"uarr", 0x2191},   {"darr", 0x2193},
        {"emsp", 0x2003},  {"ensp", 0x2002},  {"thinsp", 0x2009}, {"zwsp", 0x200B},
    };
    for (const auto& [entity, character] : named)
        if (name == QLatin1String(entity))
            return QString(QChar(character));
    // Accented letters: the letter and a combining accent, composed (eacute, Uuml, ntilde…).
    static const std::pair<const char*, char16_t> accents[] = {
        {"grave", 0x300}, {"acute", 0x301}, {"circ", 0x302},  {"tilde", 0x303},
        {"uml", 0x308},   {"ring", 0x30A},  {"cedil", 0x327},
    };
    for (const auto& [accent, mark] : accents)
        if (name.size() == qsizetype(std::char_traits<char>::length(accent)) + 1 &&
            name.sliced(1) == QLatin1String(accent) && name[0].isLetter() &&
            name[0].unicode() < 128) {
            QString composed =
                (QString(name[0]) + QChar(mark)).normalized(QString::NormalizationForm_C);
            if (composed.size() == 1)
                return composed;
        }
    static const char* const greek[] = {
        "alpha", "beta",   "gamma",   "delta", "epsilon", "zeta",    "eta",  "theta", "iota",
        "kappa", "lambda", "mu",      "nu",    "xi",      "omicron", "pi",   "rho",   "sigmaf",
        "sigma", "tau",    "upsilon", "phi",   "chi",     "psi",     "omega"};
    for (int i = 0; i < int(std::size(greek)); ++i) {
        if (name == QLatin1String(greek[i]))
            return QString(QChar(char16_t(0x3B1 + i)));
        if (name.size() > 1 && name[0].isUpper() && name[0].toLower() == QChar(greek[i][0]) &&
            name.sliced(1) == QLatin1String(greek[i] + 1) && i != 17)
            return QString(QChar(char16_t(0x391 + i)));
    }
    return {};
}

// The character of the entity at `at` ("&…;") and the entity's length, or a null text.
std::pair<QString, qsizetype> entityAt(const QString& html, qsizetype at) {
    constexpr qsizetype kLongest = 32;
    qsizetype end = at + 1;
    while (end < html.size() && end - at <= kLongest && html[end] != ';')
        ++end;
    if (end >= html.size() || html[end] != ';' || end == at + 1)
        return {};
    const QStringView name = QStringView(html).sliced(at + 1, end - at - 1);
    if (name[0] != '#')
        return {namedEntity(name), end - at + 1};
    bool isNumber = false;
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const uint code = name.sliced(hex ? 2 : 1).toUInt(&isNumber, hex ? 16 : 10);
    if (!isNumber)
        return {};
    const bool valid = code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    const char32_t character = valid ? char32_t(code) : U'\uFFFD';
    return {QString::fromUcs4(&character, 1), end - at + 1};
}

QString withEntitiesDecoded(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&')
            if (const auto [character, length] = entityAt(text, i); !character.isNull()) {
                out.append(character);
                i += length - 1;
                continue;
            }
        out.append(text[i]);
    }
    return out;
}

bool isBlock(const QString& tag) {
    static const std::set<QString> blocks = {
        "address", "article", "aside", "blockquote", "dd",    "div", "dl",  "dt",      "figcaption",
        "figure",  "footer",  "h1",    "h2",         "h3",    "h4",  "h5",  "h6",      "header",
        "hr",      "li",      "main",  "nav",        "ol",    "p",   "pre", "section", "table",
        "tbody",   "td",      "tfoot", "th",         "thead", "tr",  "ul"};
    return blocks.count(tag) > 0;
}

bool isAsciiBlank(QChar c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Text as a browser lays it out: runs of blanks one space, line breaks where asked for.
class TextBuilder {
public:
    void blank() { FSpace = true; }
    void lineBreak() { ++FBreaks; }
    void blockEdge() { FBreaks = std::max(FBreaks, 1); }
    void append(QStringView text) {
        if (!FText.isEmpty()) {
            if (FBreaks > 0)
                FText.append(QString(FBreaks, '\n'));
            else if (FSpace)
                FText.append(' ');
        }
        FSpace = false;
        FBreaks = 0;
        FText.append(text);
    }
    QString take() { return std::move(FText); }

private:
    QString FText;
    bool FSpace = false;
    int FBreaks = 0;
};

// Drops each [sound:…], noting its file.
QString withoutSounds(const QString& text, QStringList& sounds) {
    static const QLatin1String opening("[sound:");
    QString out;
    qsizetype from = 0;
    for (qsizetype at; (at = text.indexOf(opening, from)) >= 0;) {
        const qsizetype close = text.indexOf(']', at);
        if (close < 0)
            break;
        out.append(QStringView(text).sliced(from, at - from));
        sounds.append(text.sliced(at + opening.size(), close - at - opening.size()));
        from = close + 1;
    }
    out.append(QStringView(text).sliced(from));
    return out;
}

// Ruby as Anki writes it, base[reading]: the base is what runs back to a blank, a ">" or the
// ruby before, and a blank in front only marks where it starts. Each is replaced by its base or
// its reading.
QString withRuby(const QString& text, Ruby ruby) {
    if (ruby == Ruby::AsText)
        return text;
    QString out;
    qsizetype baseStart = 0; // in out
    // The next "]" and line break at or after the position, once looked for; each is looked
    // for again only once passed, so a long text takes one pass.
    qsizetype close = -1, lineEnd = -1;
    const auto next = [&](qsizetype& found, QChar c, qsizetype from) {
        if (found < from) {
            found = text.indexOf(c, from);
            if (found < 0)
                found = text.size();
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '[' && out.size() > baseStart) {
            next(close, ']', i);
            next(lineEnd, '\n', i);
            if (close < text.size() && close > i + 1 && lineEnd > close) {
                if (baseStart > 0 && out[baseStart - 1] == ' ')
                    out.remove(--baseStart, 1);
                if (ruby == Ruby::Reading) {
                    out.truncate(baseStart);
                    out.append(QStringView(text).sliced(i + 1, close - i - 1));
                }
                i = close;
                baseStart = out.size();
                continue;
            }
        }
        out.append(c);
        if (c == ' ' || c == '>' || c == '\n')
            baseStart = out.size();
    }
    return out;
}

FieldContent finish(const QString& text, QStringList images, Ruby ruby) {
    FieldContent content;
    content.images = std::move(images);
    content.text = withRuby(withoutSounds(text, content.sounds), ruby).trimmed();
    content.answer = content.text.simplified();
    return content;
}

// A tag of a field's HTML: its name in lower case, and what follows the name.
struct HtmlTag {
    QString name;
    bool closing = false;
    QString attributes;
};

// Reads a field's HTML piece by piece: tags, runs of text, entities as their characters, and
// blanks. Comments and declarations are passed over; a "<" that opens no tag is text, and once
// one finds no ">", so is the rest.
class HtmlTagReader {
public:
    enum class Token { End, Tag, Text, Blank };

    explicit HtmlTagReader(const QString& html) : FHtml(html) {}

    Token readNext() {
        while (FAt < FHtml.size()) {
            const QChar c = FHtml[FAt];
            if (c == '<' && !FTagsEnded && FAt + 1 < FHtml.size()) {
                const QChar next = FHtml[FAt + 1];
                if (next == '!') {
                    skipDeclaration();
                    continue;
                }
                if (next.isLetter() || next == '/') {
                    if (readTag())
                        return Token::Tag;
                    continue;
                }
            }
            if (c == '&' && readEntity())
                return Token::Text;
            if (isAsciiBlank(c)) {
                ++FAt;
                return Token::Blank;
            }
            readRun();
            return Token::Text;
        }
        return Token::End;
    }

    const HtmlTag& tag() const { return FTag; }
    QStringView text() const { return FText; }

    // Passes over the raw text of the element just opened, up to its closing tag.
    void skipRawText(const QString& name) {
        const qsizetype close =
            FHtml.indexOf(QStringLiteral("</") + name, FAt, Qt::CaseInsensitive);
        FAt = close < 0 ? FHtml.size() : close;
    }

private:
    void skipDeclaration() {
        const bool comment = QStringView(FHtml).sliced(FAt).startsWith(u"<!--");
        const qsizetype end =
            comment ? FHtml.indexOf(QLatin1String("-->"), FAt + 4) : FHtml.indexOf('>', FAt);
        FAt = end < 0 ? FHtml.size() : end + (comment ? 3 : 1);
    }

    // The end of the tag at FAt: its ">", which a quoted attribute value may hold.
    qsizetype tagEnd() const {
        qsizetype end = FAt + 1;
        QChar quote;
        while (end < FHtml.size() && (FHtml[end] != '>' || !quote.isNull())) {
            if (!quote.isNull() && FHtml[end] == quote)
                quote = QChar();
            else if (quote.isNull() && (FHtml[end] == '"' || FHtml[end] == '\'') &&
                     FHtml[end - 1] == '=')
                quote = FHtml[end];
            ++end;
        }
        return end;
    }

    bool readTag() {
        const qsizetype end = tagEnd();
        if (end >= FHtml.size()) {
            FTagsEnded = true;
            return false;
        }
        FTag.closing = FHtml[FAt + 1] == '/';
        const qsizetype nameStart = FAt + (FTag.closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < end && FHtml[nameEnd].isLetterOrNumber())
            ++nameEnd;
        FTag.name = FHtml.sliced(nameStart, nameEnd - nameStart).toLower();
        FTag.attributes = FHtml.sliced(nameEnd, end - nameEnd);
        FAt = end + 1;
        return true;
    }

    bool readEntity() {
        const auto [character, length] = entityAt(FHtml, FAt);
        if (character.isNull())
            return false;
        FEntity = character;
        FText = FEntity;
        FAt += length;
        return true;
    }

    void readRun() {
        qsizetype run = FAt + 1;
        while (run < FHtml.size() && FHtml[run] != '<' && FHtml[run] != '&' &&
               !isAsciiBlank(FHtml[run]))
            ++run;
        FText = QStringView(FHtml).sliced(FAt, run - FAt);
        FAt = run;
    }

    const QString& FHtml;
    qsizetype FAt = 0;
    bool FTagsEnded = false;
    HtmlTag FTag;
    QString FEntity;
    QStringView FText;
};

// What the tags of a field mean for its content: line breaks, block edges, images, and
// elements whose text is never shown.
class FieldTagHandler {
public:
    void tag(const HtmlTag& tag, HtmlTagReader& reader) {
        if (tag.name == QLatin1String("br"))
            FText.lineBreak();
        else if (isBlock(tag.name))
            FText.blockEdge();
        else if (tag.closing)
            return;
        else if (tag.name == QLatin1String("img"))
            addImage(tag.attributes);
        else if (tag.name == QLatin1String("style") || tag.name == QLatin1String("script") ||
                 tag.name == QLatin1String("head"))
            reader.skipRawText(tag.name);
    }
    void text(QStringView text) { FText.append(text); }
    void blank() { FText.blank(); }
    FieldContent content(Ruby ruby) { return finish(FText.take(), std::move(FImages), ruby); }

private:
    void addImage(const QString& attributes) {
        static const QRegularExpression source(
            QStringLiteral("\\bsrc\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch found = source.match(attributes);
        for (int group = 1; group <= 3 && found.hasMatch(); ++group)
            if (found.capturedLength(group) > 0) {
                FImages.append(withEntitiesDecoded(found.captured(group)));
                return;
            }
    }

    TextBuilder FText;
    QStringList FImages;
};

} // namespace

FieldContent fieldContentOfHtml(const QString& html, Ruby ruby) {
    HtmlTagReader reader(html);
    FieldTagHandler handler;
    for (;;) {
        switch (reader.readNext()) {
        case HtmlTagReader::Token::End:
            return handler.content(ruby);
        case HtmlTagReader::Token::Tag:
            handler.tag(reader.tag(), reader);
            break;
        case HtmlTagReader::Token::Text:
            handler.text(reader.text());
            break;
        case HtmlTagReader::Token::Blank:
            handler.blank();
            break;
        }
    }
}

FieldContent fieldContentOfText(const QString& text, Ruby ruby) {
    return finish(text, {}, ruby);
}

} // namespace quorvals
