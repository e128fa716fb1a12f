#!/usr/bin/env python3
"""Prints the file name of the deck picture that a window dump (xwd) shows 1:1 at X, Y, or
nothing when none matches pixel for pixel. Reads the deck's format: 24-bit uncompressed BMP.

usage: picture_on_show.py DUMP X Y DECK
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from xwd_pixel import pixel  # noqa: E402


def bmp_rows(path):
    data = open(path, "rb").read()
    offset = struct.unpack("<I", data[10:14])[0]
    width, height, _, bits, compression = struct.unpack("<iiHHI", data[18:34])
    if bits != 24 or compression != 0:
        return None
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        source = height - 1 - y if height > 0 else y
        row = data[offset + source * stride:offset + source * stride + width * 3]
        rows.append(["%02x%02x%02x" % (row[i + 2], row[i + 1], row[i]) for i in range(0, len(row), 3)])
    return rows


def main():
    dump = open(sys.argv[1], "rb").read()
    x, y, deck = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    for name in sorted(os.listdir(deck)):
        if not name.lower().endswith(".bmp"):
            continue
        rows = bmp_rows(os.path.join(deck, name))
        # A few rows across the picture tell the 26 characters apart; all of them prove it.
        if rows and all(pixel(dump, x + i, y + j) == colour
                        for j, row in enumerate(rows) for i, colour in enumerate(row)):
            print(name)
            return


main()
