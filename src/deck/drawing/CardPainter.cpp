#include "drawing/CardPainter.h"

#include "PictureRules.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <span>
#include <stdexcept>

namespace quorvals {
namespace {

constexpr int kMargin = 3;
constexpr int kSmallestPixelSize = 8;
constexpr int kLargestPixelSize = 80;
// No text this long fits the box at the smallest size: about 300 characters do in the
// narrowest of the usual fonts, so this leaves room for narrower ones and combining marks. It
// is judged before any layout, which would take minutes for a text of millions.
constexpr qsizetype kLongestText = 1000;
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap;
const QColor kInk(0x20, 0x20, 0x60);

// The fonts wanted first for a text, by its script; all of them draw Latin too.
const char* const kLatinFamilies[] = {"DejaVu Sans", "WenQuanYi Zen Hei", "Noto Sans CJK SC"};
const char* const kHanFamilies[] = {"WenQuanYi Zen Hei", "Noto Sans CJK SC", "Noto Sans CJK JP",
                                    "DejaVu Sans"};
const char* const kKanaFamilies[] = {"Noto Sans CJK JP", "WenQuanYi Zen Hei", "Noto Sans CJK SC",
                                     "DejaVu Sans"};

std::span<const char* const> preferredFamiliesFor(const QString& text) {
    bool han = false;
    for (const char32_t c : text.toUcs4()) {
        const QChar::Script script = QChar::script(c);
        if (script == QChar::Script_Hiragana || script == QChar::Script_Katakana)
            return kKanaFamilies;
        han = han || script == QChar::Script_Han || script == QChar::Script_Hangul ||
              script == QChar::Script_Bopomofo;
    }
    if (han)
        return kHanFamilies;
    return kLatinFamilies;
}

QRectF textArea() {
    return QRectF(kMargin, kMargin, kPictureWidth - 2 * kMargin, kPictureHeight - 2 * kMargin);
}

QImage blankPicture() {
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QFont cardFont(const QString& family, int pixelSize) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

// Builds its own font, so no font object is shared with the thread that measured the text.
QImage drawCard(const QString& family, int pixelSize, const QString& text) {
    QImage image = blankPicture();
    QPainter painter(&image);
    painter.setFont(cardFont(family, pixelSize));
    painter.setPen(kInk);
    painter.drawText(textArea(), kTextFlags, text);
    painter.end();
    return image;
}

bool textFits(const QFont& font, const QString& text) {
    const QRectF area = textArea();
    const QRectF needed = QFontMetricsF(font).boundingRect(area, kTextFlags, text);
    return needed.width() <= area.width() && needed.height() <= area.height();
}

// The largest pixel size at which the text fits, below the smallest when none does. `font` is the
// caller's own: a font is never shared between threads.
int largestFittingSize(QFont font, const QString& text, std::atomic<int>& layouts) {
    int low = kSmallestPixelSize - 1; // fits nothing
    int high = kLargestPixelSize;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        font.setPixelSize(middle);
        ++layouts;
        if (textFits(font, text))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

std::string tooLongToDraw() {
    return "the text is too long to draw legibly in " + std::to_string(kPictureWidth) + " x " +
           std::to_string(kPictureHeight) + " pixels";
}

DrawJob refusal(std::string reason) {
    return [reason = std::move(reason)] { return Drawing(reason); };
}

} // namespace

struct CardPainter::Face {
    QString family;
    QFont font;
    QRawFont raw;
    // Qt answers a family it has no font file for with a font of empty boxes, one that claims
    // every character; only its name, which is empty, gives it away.
    bool drawsGlyphs = false;
    // The largest size at which the first single character fitted: most texts of a Chinese
    // deck are one, and they share a size.
    int singleCharacterSize = 0;
    // Texts laid out to be measured, here and by the drawings that measure their own text.
    std::shared_ptr<std::atomic<int>> layouts = std::make_shared<std::atomic<int>>(0);

    explicit Face(const QString& family)
        : family(family), font(cardFont(family, kLargestPixelSize)) {
        raw = QRawFont::fromFont(font);
        drawsGlyphs = raw.isValid() && !QFontInfo(font).family().isEmpty();
    }
    bool covers(const QString& text, char32_t& missing) const {
        for (const char32_t c : text.toUcs4()) {
            if (QChar::isSpace(c) || (drawsGlyphs && raw.supportsCharacter(c)))
                continue;
            missing = c;
            return false;
        }
        return true;
    }
    int largestFitting(const QString& text) const {
        return largestFittingSize(font, text, *layouts);
    }
};

CardPainter::CardPainter(const QString& family) {
    const QStringList installed = QFontDatabase::families();
    if (!family.isEmpty()) {
        if (!installed.contains(family, Qt::CaseInsensitive) && !QFontDatabase::hasFamily(family))
            throw std::runtime_error("The font \"" + family.toStdString() +
                                     "\" is not installed (fc-list : family lists those that are)");
        FFaces.push_back(std::make_unique<Face>(family));
        FFixedFamily = true;
    } else {
        // The database names a family in the locale's language where the font has such a name
        // (WenQuanYi Zen Hei is 文泉驿正黑 under zh_CN): a preferred family is known by the name
        // it resolves to.
        FRemainingFamilies = installed;
        for (const std::span<const char* const> families :
             {std::span<const char* const>(kHanFamilies),
              std::span<const char* const>(kKanaFamilies),
              std::span<const char* const>(kLatinFamilies)})
            for (const char* preferred : families) {
                const QString name = QLatin1String(preferred);
                if (FPreferred.contains(name))
                    continue;
                auto face = std::make_unique<Face>(name);
                const bool present = QFontDatabase::hasFamily(name) && face->drawsGlyphs;
                FPreferred.insert(name, present ? face.get() : nullptr);
                if (present) {
                    FRemainingFamilies.removeAll(QFontInfo(face->font).family());
                    FFaces.push_back(std::move(face));
                }
            }
    }
    // Told once here rather than for every text; usually the first face settles it.
    const auto drawsGlyphs = [this] {
        return std::any_of(FFaces.begin(), FFaces.end(),
                           [](const auto& face) { return face->drawsGlyphs; });
    };
    while (!drawsGlyphs() && !FRemainingFamilies.isEmpty())
        FFaces.push_back(std::make_unique<Face>(FRemainingFamilies.takeFirst()));
    if (!drawsGlyphs())
        throw std::runtime_error(
            "no installed font has any character: Qt finds no font file to draw with, only empty "
            "boxes (fc-list lists the fonts fontconfig finds)");
}

CardPainter::~CardPainter() = default;

int CardPainter::layouts() const {
    int layouts = 0;
    for (const auto& face : FFaces)
        layouts += face->layouts->load();
    return layouts;
}

CardPainter::Face* CardPainter::faceFor(const QString& text, char32_t& missing) {
    if (!FFixedFamily)
        for (const char* preferred : preferredFamiliesFor(text))
            if (Face* face = FPreferred.value(QLatin1String(preferred)))
                if (face->covers(text, missing))
                    return face;
    for (const auto& face : FFaces)
        if (face->covers(text, missing))
            return face.get();
    if (FFixedFamily)
        return nullptr;
    while (!FRemainingFamilies.isEmpty()) {
        auto face = std::make_unique<Face>(FRemainingFamilies.takeFirst());
        char32_t ignored = 0;
        const bool covers = face->covers(text, ignored);
        FFaces.push_back(std::move(face));
        if (covers)
            return FFaces.back().get();
    }
    return nullptr;
}

QString CardPainter::familyFor(const QString& text) {
    char32_t missing = 0;
    const Face* face = faceFor(text, missing);
    return face ? QFontInfo(face->font).family() : QString();
}

std::optional<std::string> CardPainter::missingCharacter(const QString& text) {
    char32_t missing = 0;
    if (faceFor(text, missing))
        return std::nullopt;
    const std::string character =
        QString::fromUcs4(&missing, 1).toStdString() +
        QStringLiteral(" (U+%1)").arg(uint(missing), 4, 16, QChar('0')).toUpper().toStdString();
    if (FFixedFamily)
        return "the font \"" + FFaces.front()->font.family().toStdString() +
               "\" lacks the character " + character;
    return "no installed font has the character " + character;
}

DrawJob CardPainter::prepareText(const QString& text) {
    if (text.size() > kLongestText)
        return refusal(
            "the text is too long to draw legibly in " + std::to_string(kPictureWidth) + " x " +
            std::to_string(kPictureHeight) + " pixels: " + std::to_string(text.size()) +
            " characters, where no more than " + std::to_string(kLongestText) + " could fit at " +
            std::to_string(kSmallestPixelSize) + " pixels, the smallest legible size");
    if (text.trimmed().isEmpty())
        return refusal("there is no text to draw");
    char32_t missing = 0;
    Face* face = faceFor(text, missing);
    if (!face)
        return refusal(*missingCharacter(text));
    const bool single = text.size() <= 2 && text.toUcs4().size() == 1;
    if (!single) {
        // Measured where it is drawn: the search for the size is most of a text's cost, and the
        // thread that reads the list and writes the files would otherwise do it for every one.
        return [family = face->family, text, layouts = face->layouts] {
            const int pixelSize =
                largestFittingSize(cardFont(family, kLargestPixelSize), text, *layouts);
            if (pixelSize < kSmallestPixelSize)
                return Drawing(tooLongToDraw());
            return Drawing(drawCard(family, pixelSize, text));
        };
    }
    if (face->singleCharacterSize == 0)
        face->singleCharacterSize = face->largestFitting(text);
    // Checked where it is drawn, in the font that draws it: measuring here too would shape
    // every glyph twice, on two threads' fonts.
    return
        [family = face->family, shared = face->singleCharacterSize, text, layouts = face->layouts] {
            const QFont font = cardFont(family, shared);
            ++*layouts;
            // A glyph larger than the first one measured is searched again.
            const int pixelSize =
                textFits(font, text) ? shared : largestFittingSize(font, text, *layouts);
            if (pixelSize < kSmallestPixelSize)
                return Drawing(tooLongToDraw());
            return Drawing(drawCard(family, pixelSize, text));
        };
}

QImage CardPainter::fitPicture(const QImage& source) {
    QImage image = blankPicture();
    const QImage scaled =
        source.scaled(kPictureWidth, kPictureHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&image);
    painter.drawImage((kPictureWidth - scaled.width()) / 2, (kPictureHeight - scaled.height()) / 2,
                      scaled);
    painter.end();
    return image;
}

} // namespace quorvals
