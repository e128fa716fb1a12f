#pragma once

#include "drawing/Drawing.h"

#include <memory>
#include <optional>
#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace quorvals {

// Draws deck pictures at the size of the quiz's picture box, on white.
class CardPainter {
public:
    // With a family, every text is drawn in it; without one, in the first of the fonts
    // preferred for the text's script (then any installed font) that has every character of
    // the text, whatever the locale. Throws
    // std::runtime_error when the family is not installed, or when no installed font draws.
    explicit CardPainter(const QString& family = {});
    ~CardPainter();

    // The text as large as fits, centred, wrapped at spaces when it is long.
    Drawing drawText(const QString& text) { return prepareText(text)(); }
    // drawText in two steps: the font is settled here, in the order of the texts, and so is the
    // size of a single character (the size found for one is tried first on the next); a longer
    // text's size is searched by the drawing returned, which needs nothing of this painter and
    // runs on any thread.
    DrawJob prepareText(const QString& text);
    // The family Qt resolved for the face that draws the text, or empty when none can.
    QString familyFor(const QString& text);
    // Why no font here can draw the text, or nothing when one can.
    std::optional<std::string> missingCharacter(const QString& text);
    // How many times a text has been laid out to be measured: what refusing a text by its
    // length alone spares, for a text of millions.
    int layouts() const;
    // An image scaled to fit, keeping its shape, centred; transparency becomes white.
    static QImage fitPicture(const QImage& source);

private:
    struct Face;
    Face* faceFor(const QString& text, char32_t& missing);

    std::vector<std::unique_ptr<Face>> FFaces;
    QHash<QString, Face*> FPreferred; // by the name asked for; null where it is not installed
    QStringList FRemainingFamilies;   // installed families not yet tried, for the rare text
    bool FFixedFamily = false;
};

} // namespace quorvals
