#include "Metafile.h"

#include "QuizError.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <emf2svg.h>
#include <functional>
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <limits>
#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>
#include <uemf_safe.h>
#include <utility>
#include <vector>

namespace quorvals {
namespace {

constexpr double kDotsPerInch = 96;
constexpr double kPointsPerInch = 72;
// What libwmf may allocate for one file, and the SVG libemf2svg may make of one.
constexpr std::size_t kMaxLibraryBytes = std::size_t{256} << 20;
constexpr std::size_t kMaxSvgBytes = std::size_t{32} << 20;

[[noreturn]] void notValid() {
    throw QuizError("Metafile is not valid");
}

std::uint32_t u32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
           std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

std::uint16_t u16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint16_t(bytes[at] | bytes[at + 1] << 8);
}

std::int32_t i32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::int32_t>(u32(bytes, at));
}

QSize checkedSize(double width, double height) {
    const long w = std::lround(width), h = std::lround(height);
    if (!(w > 0 && h > 0 && w <= Metafile::kMaxSide && h <= Metafile::kMaxSide))
        notValid();
    return {int(w), int(h)};
}

// --- Windows metafiles, through libwmf -------------------------------------------------------

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableBytes = 22;

// The records must lie inside the file and end with the end record: libwmf then never reads past
// what it was given. Only a record of three words ends it: libwmf plays on past a longer one that
// has the end's number. `each` is given every record before the end, whole.
void walkWindowsRecords(
    std::span<const std::uint8_t> bytes,
    const std::function<void(std::uint16_t function, std::span<const std::uint8_t> record)>& each =
        nullptr) {
    std::size_t at = bytes.size() >= 4 && u32(bytes, 0) == kPlaceableKey ? kPlaceableBytes : 0;
    if (bytes.size() < at + 18)
        notValid();
    const std::uint16_t type = u16(bytes, at), headerWords = u16(bytes, at + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        notValid();
    at += 18;
    for (;;) {
        if (bytes.size() - at < 6)
            notValid();
        const std::uint64_t size = std::uint64_t(u32(bytes, at)) * 2;
        if (size < 6 || size > bytes.size() - at)
            notValid();
        const std::uint16_t function = u16(bytes, at + 4);
        if (function == 0x0000 && size == 6)
            return;
        if (each)
            each(function, bytes.subspan(at, std::size_t(size)));
        at += size;
    }
}

// libwmf draws a pen, and a font's glyphs, through bitmaps as wide and high as they come out on
// the canvas, and takes those from the system rather than through the cap below: one pen in a
// file of a hundred bytes asked for 2.7 GB. A pen or a font larger than this at the natural size
// makes the file not valid.
constexpr double kMaxStrokePixels = 2048;

// How many pixels of the natural size a logical unit can be at most: the largest extent the
// drawing is mapped to over the smallest window any record sets. Every extent a record names or
// scales to counts, whatever the order, so no sequence of records can enlarge it further.
void checkWindowsStrokes(std::span<const std::uint8_t> bytes, QSize natural) {
    double smallestWindow = std::numeric_limits<double>::infinity();
    double largestView = std::max(natural.width(), natural.height());
    if (u32(bytes, 0) == kPlaceableKey) {
        const auto signedAt = [&](std::size_t at) { return int(std::int16_t(u16(bytes, at))); };
        for (const int extent : {signedAt(10) - signedAt(6), signedAt(12) - signedAt(8)})
            if (extent != 0)
                smallestWindow = std::min(smallestWindow, double(std::abs(extent)));
    }
    std::vector<int> strokes;
    walkWindowsRecords(bytes, [&](std::uint16_t function, std::span<const std::uint8_t> record) {
        const auto parameter = [&](std::size_t index) {
            return 6 + 2 * (index + 1) <= record.size()
                       ? std::abs(int(std::int16_t(u16(record, 6 + 2 * index))))
                       : 0;
        };
        const auto factor = [&](std::size_t numerator, std::size_t denominator) {
            return parameter(denominator) == 0
                       ? 1.0
                       : double(parameter(numerator)) / parameter(denominator);
        };
        switch (function) {
        case 0x020C: // SetWindowExt
            for (const int extent : {parameter(0), parameter(1)})
                if (extent != 0)
                    smallestWindow = std::min(smallestWindow, double(extent));
            break;
        case 0x020E: // SetViewportExt
            largestView = std::max({largestView, double(parameter(0)), double(parameter(1))});
            break;
        case 0x0410: // ScaleWindowExt: y denominator, y numerator, x denominator, x numerator
            for (const double f : {factor(1, 0), factor(3, 2)})
                if (f < 1 && std::isfinite(smallestWindow))
                    smallestWindow = std::max(1.0, smallestWindow * f);
            break;
        case 0x0412: // ScaleViewportExt
            for (const double f : {factor(1, 0), factor(3, 2)})
                largestView = std::max(largestView, largestView * f);
            break;
        case 0x02FA: // CreatePenIndirect: style, width, height
            strokes.push_back(std::max(parameter(1), parameter(2)));
            break;
        case 0x02FB: // CreateFontIndirect: height, width
            strokes.push_back(std::max(parameter(0), parameter(1)));
            break;
        }
    });
    // Without a window of their own, units are about the points the natural size is made of.
    const double unit = std::isfinite(smallestWindow) ? largestView / smallestWindow : 2.0;
    for (const int stroke : strokes)
        if (stroke * unit > kMaxStrokePixels)
            notValid();
}

// libwmf's own copy of gd fills a shape pixel by pixel over all of it, the part outside the
// canvas included: a rectangle of a file of 82 bytes, mapped from a tiny frame, was billions of
// pixels. The drawing's bounds, in pixels of the canvas they are drawn on, may cover at most
// as many pixels as the largest natural size has, and, at the natural size, a few times it.
constexpr double kMaxDrawnPixels = double(Metafile::kMaxSide) * Metafile::kMaxSide;
constexpr double kMaxDrawnOverNatural = 16;

double drawnArea(QRectF drawing, QRectF box, QSize canvas) {
    if (!(box.width() > 0 && box.height() > 0))
        notValid();
    const double width = drawing.width() * canvas.width() / box.width();
    const double height = drawing.height() * canvas.height() / box.height();
    const double area = width * height;
    if (!(std::isfinite(area) && area <= kMaxDrawnPixels && width <= kMaxDrawnPixels &&
          height <= kMaxDrawnPixels))
        notValid();
    return area;
}

// libwmf takes its memory through these, so that a file cannot make it take more than the cap.
struct Allowance {
    std::size_t used = 0;
};

constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

void* allowanceAllocate(void* context, void* old, std::size_t size) {
    auto& allowance = *static_cast<Allowance*>(context);
    std::size_t oldSize = 0;
    unsigned char* block = nullptr;
    if (old) {
        block = static_cast<unsigned char*>(old) - kBlockHeader;
        std::memcpy(&oldSize, block, sizeof oldSize);
    }
    if (size > kMaxLibraryBytes || allowance.used - oldSize + size > kMaxLibraryBytes)
        return nullptr;
    auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kBlockHeader));
    if (!grown)
        return nullptr;
    allowance.used = allowance.used - oldSize + size;
    std::memcpy(grown, &size, sizeof size);
    return grown + kBlockHeader;
}

void* wmfAllocate(void* context, std::size_t size) {
    return allowanceAllocate(context, nullptr, size);
}

void* wmfReallocate(void* context, void* mem, std::size_t size) {
    return allowanceAllocate(context, mem, size);
}

void wmfRelease(void* context, void* mem) {
    if (!mem)
        return;
    auto* block = static_cast<unsigned char*>(mem) - kBlockHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    static_cast<Allowance*>(context)->used -= size;
    std::free(block);
}

// One run of libwmf over a file; it frees all it allocated, the picture included, when it goes.
class WindowsPlayer {
public:
    explicit WindowsPlayer(std::span<const std::uint8_t> bytes) {
        wmfAPI_Options options{};
        options.context = &FAllowance;
        options.malloc = wmfAllocate;
        options.realloc = wmfReallocate;
        options.free = wmfRelease;
        options.function = wmf_gd_function;
        const unsigned long flags = WMF_OPT_ALLOC | WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL |
                                    WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        const wmf_error_t created = wmf_api_create(&FApi.api, flags, &options);
        // It reads through a pointer it does not write to.
        if (created != wmf_E_None ||
            wmf_mem_open(FApi, const_cast<unsigned char*>(bytes.data()), long(bytes.size())) !=
                wmf_E_None ||
            wmf_scan(FApi, 0, &FBounds) != wmf_E_None)
            notValid();
    }
    WindowsPlayer(const WindowsPlayer&) = delete;
    WindowsPlayer& operator=(const WindowsPlayer&) = delete;

    QSize displaySize() {
        unsigned int width = 0, height = 0;
        if (wmf_display_size(FApi, &width, &height, kDotsPerInch, kDotsPerInch) != wmf_E_None)
            notValid();
        return checkedSize(width, height);
    }
    // The drawing's bounds, in points.
    QRectF bounds() const {
        return QRectF(QPointF(FBounds.TL.x, FBounds.TL.y), QPointF(FBounds.BR.x, FBounds.BR.y));
    }

    // The part of the picture in this box, in points, drawn onto a canvas of the given size.
    QImage draw(QRectF box, QSize canvas) {
        wmf_gd_t* device = WMF_GD_GetData(FApi.api);
        // Handed over as PNG through the sink: the library keeps no picture of its own to leak.
        device->type = wmf_gd_png;
        device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
        QByteArray png;
        device->sink.context = &png;
        device->sink.function = [](void* context, char* buffer, int length) {
            static_cast<QByteArray*>(context)->append(buffer, length);
            return length;
        };
        device->bbox.TL = {float(box.left()), float(box.top())};
        device->bbox.BR = {float(box.right()), float(box.bottom())};
        device->width = unsigned(canvas.width());
        device->height = unsigned(canvas.height());
        drawnArea(bounds(), box, canvas);
        wmfD_Rect played = device->bbox;
        if (wmf_play(FApi, 0, &played) != wmf_E_None)
            notValid();
        const QImage image = QImage::fromData(png, "PNG");
        if (image.size() != canvas)
            notValid();
        return image.convertToFormat(QImage::Format_ARGB32);
    }

private:
    // Goes even when the constructor fails half way.
    struct Api {
        wmfAPI* api = nullptr;
        ~Api() {
            if (api)
                wmf_api_destroy(api);
        }
        operator wmfAPI*() const { return api; } // NOLINT(google-explicit-constructor)
    };

    Allowance FAllowance;
    Api FApi;
    wmfD_Rect FBounds{};
};

// What of a Windows metafile is drawn, in points: a placeable file's frame, which starts at the
// origin; without one, the drawing's own bounds are all there is.
QRectF windowsFrame(std::span<const std::uint8_t> bytes, WindowsPlayer& player) {
    if (u32(bytes, 0) != kPlaceableKey)
        return player.bounds();
    const double inch = u16(bytes, 14);
    if (inch <= 0)
        notValid();
    const double width = double(std::int16_t(u16(bytes, 10))) - std::int16_t(u16(bytes, 6));
    const double height = double(std::int16_t(u16(bytes, 12))) - std::int16_t(u16(bytes, 8));
    return QRectF(0, 0, width * kPointsPerInch / inch, height * kPointsPerInch / inch);
}

// --- Enhanced metafiles, through libemf2svg ----------------------------------------------------

constexpr std::uint32_t kEmfHeader = 1, kEmfEnd = 14, kEmfSignature = 0x464D4520;
constexpr std::size_t kEmfHeaderBytes = 88;
// Each record becomes an element of the SVG, which Qt holds as a node of a kilobyte or more:
// 400,000 lines took 1.8 GB, 100,000 took 240 MB and 3 s. Drawings for a quiz have a few
// thousand.
constexpr std::size_t kMaxEnhancedRecords = 50000;

// The header's description (UTF-16, which libemf2svg converts wherever its offset is not 0,
// reading to a NUL when its length is 0) and pixel format must lie inside it: libuemf's check of
// the header leaves both to the reader.
void checkEnhancedHeader(std::span<const std::uint8_t> header) {
    const auto inside = [&](std::uint64_t offset, std::uint64_t length) {
        return offset >= kEmfHeaderBytes && offset + length <= header.size();
    };
    const std::uint32_t characters = u32(header, 60), description = u32(header, 64);
    if (description != 0 &&
        (characters == 0 ? !inside(description, 2) || u16(header, description) != 0
                         : !inside(description, std::uint64_t(characters) * 2)))
        notValid();
    if (header.size() >= 100 && u32(header, 88) != 0 && !inside(u32(header, 92), u32(header, 88)))
        notValid();
}

// Every record, the header's included, must be whole and pass libuemf's own check of what it
// points to: libemf2svg trusts the sizes and offsets it reads. Returns the bytes up to the end
// record.
std::size_t walkEnhancedRecords(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kEmfHeaderBytes || u32(bytes, 0) != kEmfHeader ||
        u32(bytes, 40) != kEmfSignature)
        notValid();
    std::size_t at = 0;
    for (std::size_t records = 0;; ++records) {
        if (bytes.size() - at < 8 || records > kMaxEnhancedRecords)
            notValid();
        const std::uint32_t type = u32(bytes, at), size = u32(bytes, at + 4);
        if (size < 8 || size % 4 != 0 || size > bytes.size() - at ||
            (at == 0 && size < kEmfHeaderBytes) || (at > 0 && type == kEmfHeader))
            notValid();
        if (!U_emf_record_safe(reinterpret_cast<const char*>(bytes.data() + at)))
            notValid();
        if (at == 0)
            checkEnhancedHeader(bytes.subspan(0, size));
        at += size;
        if (type == kEmfEnd)
            return at;
    }
}

// The bounds of the drawing, in device pixels, both edges inclusive.
QSizeF enhancedBounds(std::span<const std::uint8_t> bytes) {
    const double width = double(i32(bytes, 16)) - i32(bytes, 8) + 1;
    const double height = double(i32(bytes, 20)) - i32(bytes, 12) + 1;
    // libemf2svg divides by the bounds less one pixel.
    if (!(width > 1 && height > 1))
        notValid();
    return {width, height};
}

QSize enhancedSize(std::span<const std::uint8_t> bytes, QSizeF bounds) {
    // The frame is in hundredths of a millimetre.
    const double frameWidth = double(i32(bytes, 32)) - i32(bytes, 24);
    const double frameHeight = double(i32(bytes, 36)) - i32(bytes, 28);
    if (frameWidth > 0 && frameHeight > 0)
        return checkedSize(frameWidth * kDotsPerInch / 2540, frameHeight * kDotsPerInch / 2540);
    return checkedSize(bounds.width(), bounds.height());
}

QByteArray enhancedToSvg(std::span<const std::uint8_t> bytes, QSize& natural) {
    const std::size_t length = walkEnhancedRecords(bytes);
    const QSizeF bounds = enhancedBounds(bytes);
    natural = enhancedSize(bytes, bounds);
    // It reads the records only; EMF+ comments are left to their EMF fallback.
    std::vector<char> contents(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
    generatorOptions options{};
    options.nameSpace = const_cast<char*>("");
    options.svgDelimiter = true;
    options.emfplus = false;
    // It scales the bounds less a pixel to this width: a device pixel becomes a pixel of the
    // natural size.
    const double scale = natural.width() / bounds.width();
    options.imgWidth = scale * (bounds.width() - 1);
    options.imgHeight = scale * (bounds.height() - 1);
    char* svg = nullptr;
    std::size_t svgLength = 0;
    const int converted = emf2svg(contents.data(), contents.size(), &svg, &svgLength, &options);
    QByteArray text = svg && converted && svgLength <= kMaxSvgBytes
                          ? QByteArray(svg, qsizetype(svgLength))
                          : QByteArray();
    std::free(svg);
    if (text.isEmpty())
        notValid();
    return text;
}

} // namespace

Metafile::Metafile(MetafileKind kind, std::span<const std::uint8_t> bytes) : FKind(kind) {
    if (bytes.size() > kMaxFileBytes)
        notValid();
    if (kind == MetafileKind::Windows) {
        // The records are walked first: libwmf then never reads past what it was given.
        walkWindowsRecords(bytes);
        FBytes.assign(bytes.begin(), bytes.end());
        auto player = std::make_shared<WindowsPlayer>(FBytes);
        FNatural = player->displaySize();
        checkWindowsStrokes(FBytes, FNatural);
        FFrame = windowsFrame(FBytes, *player);
        if (FFrame.isEmpty())
            notValid();
        if (drawnArea(player->bounds(), FFrame, FNatural) >
            std::max(1e6, kMaxDrawnOverNatural * FNatural.width() * FNatural.height()))
            notValid();
        FScanned = std::move(player);
        return;
    }
    FRenderer = std::make_shared<QSvgRenderer>(enhancedToSvg(bytes, FNatural));
    if (!FRenderer->isValid())
        notValid();
}

// The player that read the file, for the first drawing: setting libwmf up takes longer than
// drawing; later drawings play the file afresh.
std::shared_ptr<void> Metafile::playerFor() const {
    if (FScanned)
        return std::exchange(FScanned, nullptr);
    return std::make_shared<WindowsPlayer>(FBytes);
}

QImage Metafile::drawCorner(QSize shown) const {
    const QSize canvas = FNatural.boundedTo(shown);
    if (FKind == MetafileKind::Windows) {
        const QRectF corner(FFrame.topLeft(),
                            QSizeF(FFrame.width() * canvas.width() / FNatural.width(),
                                   FFrame.height() * canvas.height() / FNatural.height()));
        return std::static_pointer_cast<WindowsPlayer>(playerFor())->draw(corner, canvas);
    }
    // The SVG is the natural size, but for what the library rounded.
    return drawSvg(canvas, FRenderer->viewBoxF());
}

QImage Metafile::drawScaled(QSize size) const {
    if (FKind == MetafileKind::Windows)
        return std::static_pointer_cast<WindowsPlayer>(playerFor())->draw(FFrame, size);
    return drawSvg(size, QRectF(QPointF(0, 0), QSizeF(size)));
}

QImage Metafile::drawSvg(QSize canvas, QRectF drawn) const {
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        notValid();
    image.fill(Qt::transparent);
    QPainter painter(&image);
    FRenderer->render(&painter, drawn);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace quorvals
