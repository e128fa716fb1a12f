#pragma once

#include <cstdint>
#include <memory>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <span>
#include <vector>

class QSvgRenderer;

namespace quorvals {

enum class MetafileKind { Windows, Enhanced }; // .wmf, .emf

// A metafile drawn by a Debian library: a Windows metafile by libwmf, straight into pixels; an
// enhanced one turned into SVG by libemf2svg and drawn through Qt SVG. The libraries are old C
// code: a file is walked and bounded before they see it, and what they may allocate or draw is
// capped, so a hostile file is refused instead of taking the quiz down.
class Metafile {
public:
    // The largest file read; a picture for the box needs a small fraction of it.
    static constexpr std::size_t kMaxFileBytes = std::size_t{8} << 20;
    // The largest picture drawn at its natural size, in pixels a side.
    static constexpr int kMaxSide = 16384;

    // Throws QuizError "Metafile is not valid".
    Metafile(MetafileKind kind, std::span<const std::uint8_t> bytes);
    // Moved only: libwmf reads the bytes where they are.
    Metafile(Metafile&&) = default;
    Metafile& operator=(Metafile&&) = default;
    Metafile(const Metafile&) = delete;
    Metafile& operator=(const Metafile&) = delete;

    // The metafile's own frame (its bounds where it has none), at 96 dots per inch.
    QSize naturalSize() const { return FNatural; }
    // Drawn at its natural size, of which only this top-left corner is drawn at all. An enhanced
    // metafile's ground is transparent; libwmf paints a Windows one's white.
    QImage drawCorner(QSize shown) const;
    // Drawn whole into a picture of this size.
    QImage drawScaled(QSize size) const;

private:
    QImage drawSvg(QSize canvas, QRectF drawn) const;
    std::shared_ptr<void> playerFor() const;

    MetafileKind FKind;
    QSize FNatural;
    std::vector<std::uint8_t> FBytes;        // a Windows metafile, played afresh for each drawing
    QRectF FFrame;                           // what of it is drawn, in points
    mutable std::shared_ptr<void> FScanned;  // the player that read it, until the first drawing
    std::shared_ptr<QSvgRenderer> FRenderer; // an enhanced one's SVG; drawing does not change it
};

} // namespace quorvals
