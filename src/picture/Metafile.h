#pragma once

#include <cstdint>
#include <memory>
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <span>

class QSvgRenderer;

namespace quorvals {

enum class MetafileKind { Windows, Enhanced }; // .wmf, .emf

// A metafile turned into SVG by its Debian library (libwmf, libemf2svg) and drawn through Qt SVG.
// The libraries are old C code: a file is walked and bounded before they see it, and what they
// may allocate is capped, so a hostile file is refused instead of taking the quiz down.
class Metafile {
public:
    // The largest file read; a picture for the box needs a small fraction of it.
    static constexpr std::size_t kMaxFileBytes = std::size_t{8} << 20;
    // The largest picture drawn at its natural size, in pixels a side.
    static constexpr int kMaxSide = 16384;

    // Throws QuizError "Metafile is not valid".
    Metafile(MetafileKind kind, std::span<const std::uint8_t> bytes);

    // The metafile's own frame (its bounds where it has none), at 96 dots per inch.
    QSize naturalSize() const { return FNatural; }
    // Drawn at its natural size onto a transparent picture, of which only this top-left corner
    // is kept.
    QImage drawCorner(QSize shown) const;
    // Drawn whole into a picture of this size.
    QImage drawScaled(QSize size) const;

private:
    QImage draw(QSize canvas, QRectF drawn) const;

    QByteArray FSvg;
    QSize FNatural;
    std::shared_ptr<QSvgRenderer> FRenderer; // drawing does not change it
};

} // namespace quorvals
