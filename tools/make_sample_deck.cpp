// Draws the sample deck: one picture per common Chinese character, named by its meaning.
// Usage: make_sample_deck <folder>

#include <cstdio>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

// Writes one 80 by 80 BMP per deck entry into the folder given, named number.meaning.bmp with
// numbers from 1 in deck order, so the first is 1.water.bmp. It returns 2 on wrong arguments, 1
// when a file cannot be written and 0 otherwise.
int main(int argc, char** argv) {
    // The application object is made first because the font database and painting need one.
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const struct {
        const char* character;
        const char* meaning;
    } deck[] = {
        {"水", "water"},  {"火", "fire"},  {"山", "mountain"}, {"木", "tree"},  {"人", "person"},
        {"日", "sun"},    {"月", "moon"},  {"口", "mouth"},    {"手", "hand"},  {"心", "heart"},
        {"目", "eye"},    {"田", "field"}, {"雨", "rain"},     {"女", "woman"}, {"子", "child"},
        {"大", "big"},    {"小", "small"}, {"上", "up"},       {"下", "down"},  {"天", "sky"},
        {"中", "middle"}, {"马", "horse"}, {"鱼", "fish"},     {"鸟", "bird"},  {"门", "door"},
        {"石", "stone"},
    };
    QFont font(QStringLiteral("WenQuanYi Zen Hei"));
    font.setPixelSize(64);
    // A missing font only warns, and drawing goes on with whatever font Qt substitutes.
    if (!QFontDatabase::families().contains(font.family()))
        std::fprintf(stderr, "warning: %s is not installed; a fallback font draws the deck\n",
                     qPrintable(font.family()));

    int number = 1;
    for (const auto& card : deck) {
        QImage image(80, 80, QImage::Format_RGB888);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(QColor(0x20, 0x20, 0x60));
        painter.drawText(image.rect(), Qt::AlignCenter, QString::fromUtf8(card.character));
        // Painting is ended before the image is saved.
        painter.end();
        const QString path = QStringLiteral("%1/%2.%3.bmp")
                                 .arg(QString::fromLocal8Bit(argv[1]))
                                 .arg(number++)
                                 .arg(QLatin1String(card.meaning));
        // The first failed save stops the run, leaving the files written before it in place.
        if (!image.save(path, "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
