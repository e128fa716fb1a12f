/*
 * Decodes a BMP into ARGB pixels, but only the top-left corner of a requested size, reading the
 * file through a BmpSource rather than whole. readHead fetches the headers and palette;
 * readHeader, readMasks and readPalette parse them. decodeBmp then checks that the file can hold
 * the pixels it claims before a Canvas of the shown size is filled by decodeUncompressed or, for
 * RLE, by decodeRle through a Stream. Windows and OS/2 headers are read, and any failure returns
 * nullopt.
 */
#include "BmpDecoder.h"

#include <algorithm>
#include <array>
#include <bit>

namespace quorvals {
namespace {

// Given to palette indices past the palette's end.
constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
// A canvas starts as this, so pixels an RLE stream never writes stay transparent.
constexpr std::uint32_t kTransparent = 0x00000000;

// The header's compression codes; any other value, 4 and 5 included, is refused by
// formatIsReadable.
enum Compression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

// The file header, the largest info header and four masks; a palette of up to 256 entries may
// follow, up to the pixels. Nothing else before the pixels is read.
constexpr std::size_t kHeaderBytes = 14 + 124 + 4 * 4;
// Headers plus a full palette of 4-byte entries: 154 + 1024 = 1178 bytes at most.
constexpr std::size_t kHeadBytes = kHeaderBytes + 256 * 4;
// An RLE stream is read in pieces of this size, however long it is.
constexpr std::size_t kStreamPiece = std::size_t{64} << 10;
// Two bytes of RLE fill at most 255 pixels, or skip at most 255 rows of the picture.
constexpr std::uint64_t kMaxRlePixelsPerByte = 255 * 256;

// Little-endian reads over a span; the accessors do not check bounds, so callers ask has() first.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}
    bool has(std::uint64_t offset, std::uint64_t size) const {
        // Written so that offset + size cannot wrap: offset 10 with size 2^64-1 fails the second
        // test instead of overflowing.
        return offset <= FBytes.size() && size <= FBytes.size() - offset;
    }
    std::uint8_t u8(std::uint64_t at) const { return FBytes[at]; }
    std::uint16_t u16(std::uint64_t at) const {
        return std::uint16_t(FBytes[at] | FBytes[at + 1] << 8);
    }
    std::uint32_t u32(std::uint64_t at) const {
        return std::uint32_t(FBytes[at]) | std::uint32_t(FBytes[at + 1]) << 8 |
               std::uint32_t(FBytes[at + 2]) << 16 | std::uint32_t(FBytes[at + 3]) << 24;
    }
    std::size_t size() const { return FBytes.size(); }

private:
    std::span<const std::uint8_t> FBytes;
};

// One colour channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    // shift is the mask's trailing zero bits and max the mask shifted down, so a mask of 0x7C00
    // gives shift 10 and max 31.
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    explicit Channel(std::uint32_t m = 0) : mask(m) {
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        max = mask >> shift;
    }
    std::uint32_t operator()(std::uint32_t pixel) const {
        // A zero mask gives a channel that is always 0.
        if (max == 0)
            return 0;
        const std::uint64_t value = (pixel & mask) >> shift;
        // Rounds to the nearest 8-bit value: with max 31, a field of 16 gives (4080 + 15) / 31 =
        // 132.
        return static_cast<std::uint32_t>((value * 255 + max / 2) / max);
    }
};

struct Header {
    std::uint64_t headerSize = 0;
    // Kept 64-bit so that negating a height of INT32_MIN cannot overflow.
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    unsigned bitCount = 0;
    std::uint32_t compression = Rgb;
    std::uint32_t colorsUsed = 0;
    bool os2 = false;
    std::array<std::uint32_t, 4> masks{}; // red, green, blue, alpha
    bool hasAlpha = false;
};

// The Windows info-header sizes; other sizes from 16 to 64 bytes are read as OS/2 2.x headers.
bool isWindowsHeaderSize(std::uint64_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

std::optional<Header> readHeader(const Reader& in) {
    Header h;
    // The 14-byte file header and the 4-byte info-header size must be present.
    if (!in.has(0, 18) || in.u8(0) != 'B' || in.u8(1) != 'M')
        return std::nullopt;
    h.headerSize = in.u32(14);
    // The whole info header must lie in the bytes readHead fetched.
    if (!in.has(14, h.headerSize))
        return std::nullopt;
    // The 12-byte OS/2 header has unsigned 16-bit sides, so it is never top-down.
    if (h.headerSize == 12) {
        h.os2 = true;
        h.width = in.u16(18);
        h.height = in.u16(20);
        if (in.u16(22) != 1)
            return std::nullopt;
        h.bitCount = in.u16(24);
    } else if (isWindowsHeaderSize(h.headerSize) || (h.headerSize >= 16 && h.headerSize <= 64)) {
        h.os2 = !isWindowsHeaderSize(h.headerSize);
        // Signed 32-bit sides; a negative height marks rows stored top-down.
        h.width = static_cast<std::int32_t>(in.u32(18));
        h.height = static_cast<std::int32_t>(in.u32(22));
        if (in.u16(26) != 1)
            return std::nullopt;
        h.bitCount = in.u16(28);
        // A short OS/2 2.x header that stops before the compression field leaves it Rgb; the
        // colour count needs the header to reach byte 50.
        if (h.headerSize >= 20)
            h.compression = in.u32(30);
        if (h.headerSize >= 36)
            h.colorsUsed = in.u32(46);
    } else {
        return std::nullopt;
    }
    if (h.height < 0) {
        if (h.os2)
            return std::nullopt;
        h.topDown = true;
        h.height = -h.height;
    }
    // After negation a height is positive, so this refuses only zero sides and negative widths.
    if (h.width <= 0 || h.height <= 0)
        return std::nullopt;
    // OS/2 gives compressions 3 and 4 other meanings (Huffman, RLE24); neither is read here.
    if (h.os2 && h.compression != Rgb && h.compression != Rle8 && h.compression != Rle4)
        return std::nullopt;
    return h;
}

// Run-length data is read only bottom-up and only at its own bit count; bit fields need 16 or 32
// bits.
bool formatIsReadable(const Header& h) {
    switch (h.compression) {
    case Rgb:
        return h.bitCount == 1 || h.bitCount == 2 || h.bitCount == 4 || h.bitCount == 8 ||
               h.bitCount == 16 || h.bitCount == 24 || h.bitCount == 32;
    case Rle8:
        return h.bitCount == 8 && !h.topDown;
    case Rle4:
        return h.bitCount == 4 && !h.topDown;
    case BitFields:
    case AlphaBitFields:
        return h.bitCount == 16 || h.bitCount == 32;
    default:
        return false;
    }
}

// Reads the bit-field masks and returns where the palette starts.
std::optional<std::uint64_t> readMasks(const Reader& in, Header& h) {
    // By default the palette follows straight after the info header.
    std::uint64_t next = 14 + h.headerSize;
    if (h.compression == BitFields || h.compression == AlphaBitFields) {
        // Headers of 52 bytes or more hold the masks themselves at offset 54; shorter ones have
        // them after the header, which moves the palette start past them.
        const bool inHeader = h.headerSize >= 52;
        // The alpha mask is read for compression 6, or whenever the header is long enough to hold
        // it.
        const int count = h.compression == AlphaBitFields || h.headerSize >= 56 ? 4 : 3;
        const std::uint64_t at = inHeader ? 14 + 40 : next;
        if (!in.has(at, 4u * count))
            return std::nullopt;
        for (int i = 0; i < count; ++i)
            h.masks[i] = in.u32(at + 4u * i);
        if (!inHeader)
            next += 4u * count;
        h.hasAlpha = count == 4 && h.masks[3] != 0;
    } else if (h.bitCount == 16) {
        // Defaults for uncompressed pixels are 5-5-5 at 16 bits and 8-8-8 otherwise; with no alpha
        // mask, alpha is always 255.
        h.masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else {
        h.masks = {0xFF0000, 0x00FF00, 0x0000FF, 0};
    }
    return next;
}

std::vector<std::uint32_t> readPalette(const Reader& in, const Header& h, std::uint64_t start,
                                       std::uint64_t pixelOffset) {
    if (h.bitCount > 8)
        return {};
    // The 12-byte OS/2 header has 3-byte entries; the others have 4, the fourth byte unused.
    const std::uint64_t entrySize = h.os2 && h.headerSize == 12 ? 3 : 4;
    const std::uint64_t full = std::uint64_t{1} << h.bitCount;
    std::uint64_t count = h.colorsUsed == 0 ? full : std::min<std::uint64_t>(h.colorsUsed, full);
    const std::uint64_t end = std::min<std::uint64_t>(pixelOffset, in.size());
    // Clamped to the entries lying between the palette start and the pixels within the fetched
    // head: an 8-bit file with its palette at 54 and pixels at 1078 gets (1078 - 54) / 4 = 256.
    count = std::min(count, end > start ? (end - start) / entrySize : 0);
    std::vector<std::uint32_t> palette;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = start + i * entrySize;
        // Entries are stored blue, green, red.
        palette.push_back(kOpaqueBlack | std::uint32_t(in.u8(at + 2)) << 16 |
                          std::uint32_t(in.u8(at + 1)) << 8 | in.u8(at));
    }
    return palette;
}

// Holds only the shown corner, so memory follows what is shown, not the file's sides.
class Canvas {
public:
    Canvas(const Header& h, TopLeft corner, std::vector<std::uint32_t> palette)
        : FHeader(h), FPalette(std::move(palette)) {
        // At least one pixel a side even when the asked corner is zero or negative.
        FPicture.width =
            static_cast<int>(std::min<std::int64_t>(h.width, std::max(corner.width, 1)));
        FPicture.height =
            static_cast<int>(std::min<std::int64_t>(h.height, std::max(corner.height, 1)));
        FPicture.pixels.assign(std::size_t(FPicture.width) * std::size_t(FPicture.height),
                               kTransparent);
    }
    int width() const { return FPicture.width; }
    int height() const { return FPicture.height; }
    // Rows are counted as the file stores them: from the bottom unless the picture is top-down.
    // The same turn takes a file's row back to the picture's.
    std::int64_t fileRowOf(std::int64_t y) const {
        // Its own inverse: with height 100 stored bottom-up, picture row 0 is file row 99 and file
        // row 99 is picture row 0.
        return FHeader.topDown ? y : FHeader.height - 1 - y;
    }
    bool shows(std::int64_t fileRow) const {
        const std::int64_t y = fileRowOf(fileRow);
        return y >= 0 && y < FPicture.height;
    }
    void set(std::int64_t x, std::int64_t fileRow, std::uint32_t argb) {
        // Pixels outside the corner are dropped here, so the decoders may write whole rows.
        if (x < 0 || x >= FPicture.width || !shows(fileRow))
            return;
        FPicture.pixels[static_cast<std::size_t>(fileRowOf(fileRow) * FPicture.width + x)] = argb;
    }
    std::uint32_t color(std::uint32_t index) const {
        // An index past the palette gives opaque black instead of failing.
        return index < FPalette.size() ? FPalette[index] : kOpaqueBlack;
    }
    DecodedPicture take() { return std::move(FPicture); }

private:
    // A reference: the canvas must not outlive the Header it was built from.
    const Header& FHeader;
    std::vector<std::uint32_t> FPalette;
    DecodedPicture FPicture;
};

std::uint64_t rowBytesOf(const Header& h) {
    // Rows are padded to four bytes: 3 pixels at 24 bits are 72 bits, giving 12 bytes.
    return (static_cast<std::uint64_t>(h.width) * h.bitCount + 31) / 32 * 4;
}

// Reads, row by row, only the rows and the leading bytes of each row that the canvas shows.
bool decodeUncompressed(const BmpSource& file, const Header& h, std::uint64_t offset,
                        Canvas& canvas) {
    const std::uint64_t rowBytes = rowBytesOf(h);
    // Only the bytes the shown width needs: 10 pixels at 4 bits read 5 bytes of each row.
    std::vector<std::uint8_t> row((std::uint64_t(canvas.width()) * h.bitCount + 7) / 8);
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    for (int y = 0; y < canvas.height(); ++y) {
        const std::int64_t fileRow = canvas.fileRowOf(y);
        // A row running past the file's end fails the whole decode.
        if (!file.read(offset + static_cast<std::uint64_t>(fileRow) * rowBytes, row))
            return false;
        const Reader in(row);
        for (int x = 0; x < canvas.width(); ++x) {
            std::uint32_t argb;
            if (h.bitCount <= 8) {
                const std::uint64_t bit = static_cast<std::uint64_t>(x) * h.bitCount;
                // Pixels are packed from the high bits down: at 4 bits, x = 1 starts at bit 4, so
                // its shift is 0 and it takes the low nibble.
                const unsigned shift = 8 - h.bitCount - bit % 8;
                argb = canvas.color((in.u8(bit / 8) >> shift) & ((1u << h.bitCount) - 1));
            } else if (h.bitCount == 24) {
                const std::uint64_t at = static_cast<std::uint64_t>(x) * 3;
                argb = kOpaqueBlack | std::uint32_t(in.u8(at + 2)) << 16 |
                       std::uint32_t(in.u8(at + 1)) << 8 | in.u8(at);
            } else {
                const std::uint64_t at = static_cast<std::uint64_t>(x) * (h.bitCount / 8);
                const std::uint32_t pixel = h.bitCount == 16 ? in.u16(at) : in.u32(at);
                // Alpha comes from the file only with a nonzero fourth mask.
                const std::uint32_t a = h.hasAlpha ? alpha(pixel) : 255;
                argb = a << 24 | red(pixel) << 16 | green(pixel) << 8 | blue(pixel);
            }
            canvas.set(x, fileRow, argb);
        }
    }
    return true;
}

// An RLE stream, read front to back in pieces, so that a long one never sits in memory whole.
class Stream {
public:
    Stream(const BmpSource& file, std::uint64_t start) : FFile(file), FNext(start) {}
    // Whether count more bytes follow; count is at most a few hundred.
    bool has(std::size_t count) {
        // Enough is already buffered; nothing is read.
        if (FEnd - FBegin >= count)
            return true;
        if (FFailed)
            return false;
        // The unread tail moves to the front before a refill, so the count bytes asked for lie
        // together; count must stay below the 64 KiB piece.
        std::copy(FPiece.begin() + FBegin, FPiece.begin() + FEnd, FPiece.begin());
        FEnd -= FBegin;
        FBegin = 0;
        // Past the file's end nothing is left, and has() can only report too few bytes.
        const std::uint64_t left = FNext < FFile.size() ? FFile.size() - FNext : 0;
        const std::size_t wanted = std::min<std::uint64_t>(FPiece.size() - FEnd, left);
        if (wanted > 0) {
            if (!FFile.read(FNext, std::span(FPiece).subspan(FEnd, wanted))) {
                // A failed read stays failed; later calls return false at once.
                FFailed = true;
                return false;
            }
            FEnd += wanted;
            FNext += wanted;
        }
        return FEnd - FBegin >= count;
    }
    std::uint8_t operator[](std::size_t i) const { return FPiece[FBegin + i]; }
    // Skipping past what is buffered moves the read position on without reading, and empties the
    // buffer.
    void skip(std::uint64_t count) {
        const std::uint64_t held = FEnd - FBegin;
        if (count <= held) {
            FBegin += count;
        } else {
            // The skipped bytes are never read, so a skip past the file's end just leaves later
            // has() calls short.
            FNext += count - held;
            FBegin = FEnd = 0;
        }
    }
    bool failed() const { return FFailed; }

private:
    const BmpSource& FFile;
    std::vector<std::uint8_t> FPiece = std::vector<std::uint8_t>(kStreamPiece);
    std::size_t FBegin = 0, FEnd = 0;
    std::uint64_t FNext;
    bool FFailed = false;
};

// Runs that end early, whether at the end-of-bitmap code or in a truncated stream, leave the rest
// transparent; only a read error fails.
bool decodeRle(const BmpSource& file, const Header& h, std::uint64_t at, Canvas& canvas) {
    const bool four = h.compression == Rle4;
    const auto indexAt = [four](unsigned i, unsigned byte) {
        return four ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte;
    };
    // Of count pixels from x on, how many fall within the canvas.
    const auto shownOf = [&canvas](std::int64_t x, unsigned count) {
        // Clamped to the canvas: with width 10, a run of 5 from x = 8 shows 2 pixels.
        return static_cast<unsigned>(std::clamp<std::int64_t>(canvas.width() - x, 0, count));
    };
    Stream in(file, at);
    std::int64_t x = 0, row = 0;
    while (row < h.height && in.has(2)) {
        // A nonzero first byte repeats the second byte's index, or in RLE4 its two nibbles in
        // turn, count times; a zero first byte makes the second an escape.
        const unsigned count = in[0], code = in[1];
        in.skip(2);
        if (count > 0) {
            if (canvas.shows(row))
                for (unsigned i = 0, shown = shownOf(x, count); i < shown; ++i)
                    canvas.set(x + i, row, canvas.color(indexAt(i, code)));
            x += count;
        } else if (code == 0) {
            x = 0;
            ++row;
        } else if (code == 1) {
            break;
        } else if (code == 2) {
            if (!in.has(2))
                break;
            x += in[0];
            row += in[1];
            in.skip(2);
        } else {
            // Absolute mode lists code indices, two per byte in RLE4.
            const std::size_t bytes = four ? (code + 1) / 2 : code;
            if (!in.has(bytes))
                break;
            if (canvas.shows(row))
                for (unsigned i = 0, shown = shownOf(x, code); i < shown; ++i)
                    canvas.set(x + i, row, canvas.color(indexAt(i, in[four ? i / 2 : i])));
            x += code;
            // Padded to whole 16-bit words: a 5-pixel RLE4 run has 3 bytes and skips 4.
            in.skip((bytes + 1) / 2 * 2);
        }
    }
    return !in.failed();
}

// The bytes before the pixels that the decoder looks at: the headers, then any palette.
std::optional<std::vector<std::uint8_t>> readHead(const BmpSource& file) {
    // First the headers and masks, up to 154 bytes.
    std::vector<std::uint8_t> head(std::min<std::uint64_t>(file.size(), kHeaderBytes));
    if (!file.read(0, head))
        return std::nullopt;
    // A file under 14 bytes has no pixel offset; readHeader then refuses it.
    if (head.size() >= 14) {
        const std::size_t headers = head.size();
        const std::uint64_t pixelOffset = Reader(head).u32(10);
        // Extended to the pixel offset to take the palette, but never past kHeadBytes or the file,
        // and never below what was already read.
        head.resize(std::max<std::uint64_t>(
            headers, std::min<std::uint64_t>({file.size(), pixelOffset, kHeadBytes})));
        if (!file.read(headers, std::span(head).subspan(headers)))
            return std::nullopt;
    }
    return head;
}

class MemorySource final : public BmpSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}
    std::uint64_t size() const override { return FBytes.size(); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
        if (offset > FBytes.size() || out.size() > FBytes.size() - offset)
            return false;
        std::copy_n(FBytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    }

private:
    std::span<const std::uint8_t> FBytes;
};

} // namespace

std::optional<DecodedPicture> decodeBmp(const BmpSource& file, TopLeft corner) {
    const std::uint64_t fileSize = file.size();
    const std::optional<std::vector<std::uint8_t>> head = readHead(file);
    if (!head)
        return std::nullopt;
    const Reader in(*head);
    std::optional<Header> header = readHeader(in);
    if (!header || !formatIsReadable(*header))
        return std::nullopt;
    Header& h = *header;
    const std::uint64_t pixelOffset = in.u32(10);
    const std::optional<std::uint64_t> paletteStart = readMasks(in, h);
    // The pixels must start inside the file.
    if (!paletteStart || pixelOffset >= fileSize)
        return std::nullopt;

    // However little is shown, a file must hold the pixels it claims.
    const std::uint64_t dataBytes = fileSize - pixelOffset;
    const bool rle = h.compression == Rle8 || h.compression == Rle4;
    if (rle) {
        const std::uint64_t pixels =
            static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.height);
        // At most 65280 pixels per data byte, so 1000 x 1000 pixels need at least 16 bytes.
        if ((pixels + kMaxRlePixelsPerByte - 1) / kMaxRlePixelsPerByte > dataBytes)
            return std::nullopt;
    } else if (rowBytesOf(h) > dataBytes / static_cast<std::uint64_t>(h.height)) {
        return std::nullopt;
    }

    // The palette is taken from the head, so it never reads past its first 256 entries.
    Canvas canvas(h, corner, readPalette(in, h, *paletteStart, pixelOffset));
    const bool read = rle ? decodeRle(file, h, pixelOffset, canvas)
                          : decodeUncompressed(file, h, pixelOffset, canvas);
    if (!read)
        return std::nullopt;
    return canvas.take();
}

std::optional<DecodedPicture> decodeBmp(std::span<const std::uint8_t> file, TopLeft corner) {
    // The temporary source lives until the call returns, which is as long as the decoder reads it.
    return decodeBmp(MemorySource(file), corner);
}

} // namespace quorvals
