#!/usr/bin/env python3
"""Draws toolIcon.png of the PCAN kind: a USB adapter plug with two CAN
wires, 32x32, in the standard library only (zlib and struct)."""
import struct
import zlib

SIZE = 32
BODY = (40, 90, 160, 255)
PLUG = (170, 170, 180, 255)
WIRE_HIGH = (230, 150, 20, 255)
WIRE_LOW = (60, 160, 70, 255)
CLEAR = (0, 0, 0, 0)


def pixel(x, y):
    if 3 <= x <= 9 and 12 <= y <= 19:
        return PLUG
    if 10 <= x <= 22 and 9 <= y <= 22:
        if (x in (10, 22)) or (y in (9, 22)):
            return (20, 50, 100, 255)
        return BODY
    if 23 <= x <= 30 and 12 <= y <= 13:
        return WIRE_HIGH
    if 23 <= x <= 30 and 18 <= y <= 19:
        return WIRE_LOW
    return CLEAR


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))
png = (b"\x89PNG\r\n\x1a\n"
       + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(rows, 9))
       + chunk(b"IEND", b""))
with open(__file__.replace("makeToolIcon.py", "toolIcon.png"), "wb") as out:
    out.write(png)
