// Renders the icon's SVG to the PNG sizes the hicolor theme carries: render_icon SVG FOLDER
#include <cstdio>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

// Draws the SVG into each square size and saves them as 16.png to 256.png in the folder. It
// returns 2 on wrong arguments and 1 when the SVG is invalid or a save fails.
int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_icon SVG FOLDER\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid())
        return 1;
    const QString folder = QString::fromLocal8Bit(argv[2]);
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // The transparent fill keeps any area the drawing leaves uncovered clear in the PNG.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        if (!image.save(folder + QStringLiteral("/%1.png").arg(size)))
            return 1;
    }
    return 0;
}
