#!/usr/bin/env python3
"""Prints the colour of one pixel of an X window dump (xwd, ZPixmap) as rrggbb.

usage: xwd_pixel.py DUMP X Y
"""
import struct
import sys


def pixel(dump: bytes, x: int, y: int) -> str:
    fields = struct.unpack(">25I", dump[:100])
    header_size, byte_order, bits_per_pixel, bytes_per_line = fields[0], fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    data = dump[header_size + 12 * ncolors:]
    size = bits_per_pixel // 8
    at = y * bytes_per_line + x * size
    value = int.from_bytes(data[at:at + size], "little" if byte_order == 0 else "big")
    channels = []
    for mask in masks:
        shift = (mask & -mask).bit_length() - 1
        channels.append((value & mask) >> shift)
    return "".join(f"{c:02x}" for c in channels)


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        print(pixel(f.read(), int(sys.argv[2]), int(sys.argv[3])))
