/*
 * Tests CardPainter, which draws a text or a picture into a 97 x 89 image, or returns a message
 * saying why it refused. The helper inkOf measures the bounding box of the non-white pixels, which
 * the tests use to check size, centring and clipping. The fixture makes sure a GUI application
 * exists before any painter is built. The font tests run the deck program through /bin/sh under a
 * chosen fontconfig file or locale, because those settings are only read when the process starts.
 */
#include "drawing/CardPainter.h"

#include "DeckSupport.h"
#include "TempFolder.h"

#include <filesystem>
#include <map>
#include <QFontDatabase>
#include <QPainter>
#include <set>

namespace quorvals {
namespace {

// The smallest rectangle holding every pixel that is not white.
QRect inkOf(const QImage& image) {
    // The empty rectangle grows with each non-white pixel it is united with, and stays a null
    // rectangle for an all-white image.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

class CardPainterTest : public testing::Test {
protected:
    void SetUp() override { test::ensureGuiApplication(); }
};

// Each text has to fill at least half of the image along its larger dimension. It must also stay
// one pixel clear of every edge and have its centre within 4 pixels across and 6 down of (48, 44),
// which is 97 / 2 and 89 / 2 in integer division.
TEST_F(CardPainterTest, DrawsTextLargeAndCentredInThePictureBox) {
    CardPainter painter;
    for (const QString& text : {QStringLiteral("水"), QStringLiteral("W"), QStringLiteral("飞机"),
                                QStringLiteral("good morning")}) {
        SCOPED_TRACE(text.toStdString());
        const Drawing drawing = painter.drawText(text);
        ASSERT_TRUE(std::holds_alternative<QImage>(drawing)) << std::get<std::string>(drawing);
        const QImage& image = std::get<QImage>(drawing);
        EXPECT_EQ(image.size(), QSize(97, 89));
        const QRect ink = inkOf(image);
        EXPECT_TRUE(QRect(0, 0, 97, 89).adjusted(1, 1, -1, -1).contains(ink)) << "clipped";
        EXPECT_GE(std::max(ink.width() / 97.0, ink.height() / 89.0), 0.5) << "too small";
        EXPECT_LE(std::abs(ink.center().x() - 48), 4);
        EXPECT_LE(std::abs(ink.center().y() - 44), 6);
    }
    // A single character wider than the first one measured (a three-em dash) takes a size of its
    // own: at the first one's, the text area would cut it off at both ends.
    if (QFontDatabase::hasFamily(QStringLiteral("Noto Sans CJK JP"))) {
        CardPainter japanese(QStringLiteral("Noto Sans CJK JP"));
        // Drawing 水 first gives the painter its first measured character, so the dash checks that
        // a wider character is sized again rather than reusing that measurement.
        japanese.drawText(QStringLiteral("水"));
        const Drawing dash = japanese.drawText(QString::fromUcs4(U"\u2E3B"));
        ASSERT_TRUE(std::holds_alternative<QImage>(dash));
        const QRect ink = inkOf(std::get<QImage>(dash));
        // A three-pixel margin on each side leaves 97 - 6 = 91 pixels, so ink as wide as that or
        // wider means the ends were cut. The next check asks for at least 97 / 2 = 48 pixels.
        EXPECT_LT(ink.width(), 97 - 2 * 3) << "cut off";
        EXPECT_GE(ink.width(), 97 / 2) << "too small";
    }
}

TEST_F(CardPainterTest, RefusesTextItCannotDrawWell) {
    CardPainter painter;
    EXPECT_EQ(std::get<std::string>(painter.drawText(QString::fromUcs4(U"\U0010FFFD"))),
              "no installed font has the character \U0010FFFD (U+10FFFD)");
    EXPECT_EQ(std::get<std::string>(painter.drawText(QString(400, 'x'))),
              "the text is too long to draw legibly in 97 x 89 pixels");
    EXPECT_EQ(std::get<std::string>(painter.drawText(QStringLiteral("  "))),
              "there is no text to draw");
    // Judged by its length before any layout, which would take minutes.
    const int layouts = painter.layouts();
    EXPECT_EQ(std::get<std::string>(painter.drawText(QString(50'000'000, 'x'))),
              "the text is too long to draw legibly in 97 x 89 pixels: 50000000 characters, where "
              "no more than 1000 could fit at 8 pixels, the smallest legible size");
    // An unchanged layout count shows the 50-million-character text was refused before any layout.
    // Drawing "cat" afterwards shows that the counter does move when layout happens.
    EXPECT_EQ(painter.layouts(), layouts);
    painter.drawText(QStringLiteral("cat"));
    EXPECT_GT(painter.layouts(), layouts);
    // An unknown family makes the constructor throw instead of falling back to another font.
    EXPECT_THROW(CardPainter(QStringLiteral("No Such Font Family")), std::runtime_error);
    CardPainter latinOnly(QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(std::get<std::string>(latinOnly.drawText(QStringLiteral("水"))),
              "the font \"DejaVu Sans\" lacks the character 水 (U+6C34)");
}

// Fontconfig is read once, when Qt starts, so each font setting is the real program's own run.
// Without a font file Qt still names families and claims every character, and draws boxes.
TEST(CardPainterFonts, RefusesTextNoInstalledFontReallyDraws) {
    test::TempFolder folder;
    folder.write("none.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    folder.write("latin.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>"
                               "/usr/share/fonts/truetype/dejavu</dir></fontconfig>\n");
    folder.write("list.txt", "cat\tcat\n水\twater\nfish\tfish\n");
    const std::string noFont =
        "quorvals-deck: no installed font has any character: Qt finds no font file to draw with, "
        "only empty boxes (fc-list lists the fonts fontconfig finds)\n";
    const struct {
        const char* config;
        const char* font;
        int exitCode;
        std::string err;
        std::set<std::string> made;
    } cases[] = {
        {"none.conf", "", 2, noFont, {}},
        {"none.conf", "Sans Serif", 2, noFont, {}}, // an alias fontconfig lists without a file
        {"latin.conf",
         "",
         1,
         folder / "list.txt" +
             ":2: refused \"water\": no installed font has the character 水 (U+6C34)\n",
         {"1.cat.bmp", "2.fish.bmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.config) + " " + c.font);
        const std::string deck = folder / ("deck " + std::string(c.config) + c.font);
        // Inside the script, $0 is the deck program, $1 the config, $2 the font, $3 the list and
        // $4 the deck folder. ${2:+...} adds --font only when a font is named, and exec makes the
        // shell's exit code the program's own.
        const test::Run run = test::runDeck(
            {"-c",
             "FONTCONFIG_FILE=\"$1\" exec \"$0\" words --quiet ${2:+--font \"$2\"} \"$3\" \"$4\"",
             QStringLiteral(QUORVALS_DECK), QString::fromStdString(folder / c.config),
             QString::fromUtf8(c.font), QString::fromStdString(folder / "list.txt"),
             QString::fromStdString(deck)},
            {}, QStringLiteral("/bin/sh"));
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
        std::set<std::string> made;
        if (std::filesystem::exists(deck)) // refused before the folder is made
            for (const auto& [name, answer] : test::readDeckAsTheQuiz(deck).answerByName)
                made.insert(name);
        // With only DejaVu found, the line for 水 is refused with exit code 1, and the other two
        // lines still make pictures named by their line number and answer.
        EXPECT_EQ(made, c.made);
    }
}

TEST_F(CardPainterTest, FitsAPictureKeepingItsShapeOnWhite) {
    // Left half opaque red, right half transparent.
    QImage wide(300, 100, QImage::Format_ARGB32);
    wide.fill(Qt::transparent);
    QPainter(&wide).fillRect(0, 0, 150, 100, Qt::red);
    // Scaling 300 x 100 to the 97-pixel width gives a factor of about 0.323. That makes the red
    // half about 48 pixels wide and 32 tall, centred at height 44, with white bands above and
    // below.
    const QImage fitted = CardPainter::fitPicture(wide);
    EXPECT_EQ(fitted.size(), QSize(97, 89));
    const QRect ink = inkOf(fitted);
    EXPECT_NEAR(ink.width(), 48, 1);
    EXPECT_NEAR(ink.height(), 32, 1);
    EXPECT_NEAR(ink.center().y(), 44, 1);
    // x = 20 lies inside the 48-pixel red band and x = 80 lies past it in the formerly transparent
    // half. y = 5 is in the white band above the picture.
    EXPECT_EQ(fitted.pixel(20, 44), qRgb(255, 0, 0));
    EXPECT_EQ(fitted.pixel(80, 44), qRgb(255, 255, 255)) << "transparency is white";
    EXPECT_EQ(fitted.pixel(20, 5), qRgb(255, 255, 255));
}

} // namespace
} // namespace quorvals

namespace quorvals {
namespace {

// Fonts are chosen by the text's script, never by the locale, which renames and reorders them:
// Latin in DejaVu Sans, Chinese in WenQuanYi Zen Hei, byte for byte under every locale.
TEST(CardPainterFonts, TheSameListMakesTheSameFilesUnderEveryLocale) {
    test::TempFolder folder;
    folder.write("list.txt", "water\twater\n\xe6\xb0\xb4\tshui\n\xe3\x81\x8b\tka\nKatze\tcat\n");
    const auto make = [&](const std::string& locale, const std::string& font) {
        const std::string deck = folder / (locale + font);
        // LANGUAGE and LC_ALL are cleared so that LANG alone sets the locale the program sees.
        const test::Run run = test::runDeck(
            {"-c",
             "LANG=\"$1\" LANGUAGE= LC_ALL= exec \"$0\" words --quiet ${2:+--font \"$2\"} "
             "\"$3\" \"$4\"",
             QStringLiteral(QUORVALS_DECK), QString::fromStdString(locale),
             QString::fromStdString(font), QString::fromStdString(folder / "list.txt"),
             QString::fromStdString(deck)},
            {}, QStringLiteral("/bin/sh"));
        // Only the default font choice has to succeed. A named font may refuse some lines, so its
        // folder can hold fewer files.
        if (font.empty()) {
            EXPECT_EQ(run.exitCode, 0) << run.err;
        }
        std::map<std::string, std::string> byAnswer; // a font that refuses some numbers on
        for (const auto& entry : std::filesystem::directory_iterator(deck)) {
            const std::string name = entry.path().filename();
            const std::size_t dot = name.find('.');
            // The answer is the text between the first and second dots. For "2.shui.bmp", dot is 1
            // and the next dot is 6, so substr(2, 4) gives "shui".
            byAnswer[name.substr(dot + 1, name.find('.', dot + 1) - dot - 1)] =
                test::TempFolder::readFile(entry.path());
        }
        return byAnswer;
    };
    const auto made = make("C.UTF-8", "");
    // The list has four lines, so the default run has to make all four pictures.
    ASSERT_EQ(made.size(), 4u);
    for (const char* locale : {"zh_CN.UTF-8", "ja_JP.UTF-8", "de_DE.UTF-8"})
        EXPECT_TRUE(make(locale, "") == made) << locale;
    // Naming DejaVu Sans under a Chinese locale gives the same bytes for the Latin words as the
    // default choice does, which shows that the default already uses that font for Latin.
    const auto latin = make("zh_CN.UTF-8", "DejaVu Sans");
    EXPECT_EQ(made.at("water"), latin.at("water"));
    EXPECT_EQ(made.at("cat"), latin.at("cat"));
    test::ensureGuiApplication();
    // WenQuanYi Zen Hei is compared only when it is installed, since naming a missing family would
    // not show the same thing.
    if (QFontDatabase::hasFamily(QStringLiteral("WenQuanYi Zen Hei"))) {
        EXPECT_EQ(made.at("shui"), make("zh_CN.UTF-8", "WenQuanYi Zen Hei").at("shui"));
    }
}

} // namespace
} // namespace quorvals
