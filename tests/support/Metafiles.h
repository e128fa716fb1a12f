#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace quorvals::test {

// Small metafiles made byte by byte: a width x height picture, in pixels at 96 dots per inch,
// with one filled rectangle (left, top, right, bottom; right and bottom outside it) of an RGB
// colour and no outline.
struct FilledRectangle {
    int left, top, right, bottom;
    std::uint32_t rgb; // 0xRRGGBB
};

namespace metafile_detail {

inline void put16(std::string& out, int v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

inline void put32(std::string& out, std::int64_t v) {
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// COLORREF: red in the low byte.
inline std::uint32_t colorRef(std::uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

} // namespace metafile_detail

// A placeable Windows metafile: its frame is the picture's size, 96 units to the inch; it fills
// one shape, drawn by the record of that function with those parameters, in the colour given.
inline std::string wmfShape(int width, int height, std::uint32_t rgb, int function,
                            std::initializer_list<int> shape) {
    using namespace metafile_detail;
    std::string records;
    std::int64_t largest = 0;
    const auto record = [&records, &largest](int function, std::initializer_list<int> params) {
        largest = std::max(largest, 3 + std::int64_t(params.size()));
        put32(records, 3 + std::int64_t(params.size()));
        put16(records, function);
        for (int p : params)
            put16(records, p);
    };
    record(0x020B, {0, 0});          // SetWindowOrg: y, x
    record(0x020C, {height, width}); // SetWindowExt: y, x
    const std::uint32_t color = colorRef(rgb);
    record(0x02FC, {0, int(color & 0xFFFF), int(color >> 16), 0}); // CreateBrushIndirect: solid
    record(0x012D, {0});                                           // SelectObject: the brush
    record(0x02FA, {5, 0, 0, 0, 0});                               // CreatePenIndirect: PS_NULL
    record(0x012D, {1});                                           // SelectObject: the pen
    record(function, shape);
    record(0x0000, {}); // EOF

    std::string out;
    put32(out, 0x9AC6CDD7); // placeable key
    put16(out, 0);          // handle
    for (int v : {0, 0, width, height})
        put16(out, v);
    put16(out, 96); // units per inch
    put32(out, 0);
    std::uint16_t checksum = 0;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2)
        checksum ^= std::uint16_t(std::uint8_t(out[i]) | (std::uint8_t(out[i + 1]) << 8));
    put16(out, checksum);
    put16(out, 1); // in memory
    put16(out, 9); // header words
    put16(out, 0x0300);
    put32(out, std::int64_t(9 + records.size() / 2));
    put16(out, 2);       // objects
    put32(out, largest); // largest record, in words
    put16(out, 0);
    return out + records;
}

// The same with one filled rectangle.
inline std::string wmfPicture(int width, int height, FilledRectangle box) {
    return wmfShape(width, height, box.rgb, 0x041B, {box.bottom, box.right, box.top, box.left});
}

// An enhanced metafile: its frame, in hundredths of a millimetre, is the picture's size at 96
// dots per inch, and one logical unit is one pixel.
inline std::string emfPicture(int width, int height, FilledRectangle box) {
    using namespace metafile_detail;
    std::string records;
    int count = 1;
    const auto record = [&](int type, std::initializer_list<std::int64_t> params) {
        put32(records, type);
        put32(records, 8 + 4 * std::int64_t(params.size()));
        for (std::int64_t p : params)
            put32(records, p);
        ++count;
    };
    record(39, {1, 0, colorRef(box.rgb), 0});               // CreateBrushIndirect: solid, handle 1
    record(37, {1});                                        // SelectObject: the brush
    record(37, {0x80000008});                               // SelectObject: the stock NULL_PEN
    record(43, {box.left, box.top, box.right, box.bottom}); // Rectangle
    record(14, {0, 16, 20});                                // EOF
    const auto hundredthsOfMm = [](int pixels) { return std::int64_t(pixels) * 2540 / 96; };

    std::string out;
    put32(out, 1);                                       // EMR_HEADER
    put32(out, 88);                                      // its size
    for (std::int64_t v : {0, 0, width - 1, height - 1}) // bounds, inclusive
        put32(out, v);
    for (std::int64_t v :
         {std::int64_t(0), std::int64_t(0), hundredthsOfMm(width), hundredthsOfMm(height)}) // frame
        put32(out, v);
    put32(out, 0x464D4520); // " EMF"
    put32(out, 0x10000);
    put32(out, std::int64_t(88 + records.size()));
    put32(out, count);
    put16(out, 2); // handles, the header's included
    put16(out, 0);
    put32(out, 0); // no description
    put32(out, 0);
    put32(out, 0);    // no palette
    put32(out, 1024); // reference device: 1024 x 768 pixels over 270 x 203 mm, 96 dots per inch
    put32(out, 768);
    put32(out, 270);
    put32(out, 203);
    return out + records;
}

} // namespace quorvals::test
