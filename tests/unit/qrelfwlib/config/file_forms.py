#!/usr/bin/env python3
"""Writes the file forms of one plain message, made with zlib independently
of the library, for the reader's table:

  plain       the message itself
  level9      magic, length, level-9 stream
  level1      the same at level 1
  stored      the same with stored (uncompressed) blocks
  cut         level9 without its last 5 bytes
  badadler    level9 with its checksum's last byte flipped
  smallfield  level9 with the length field one short
  largefield  level9 with the length field 1000 too large
  magic8      only the 8-byte header (read as a plain message)

usage: file_forms.py MESSAGE.bin OUTDIR
"""
import os
import struct
import sys
import zlib

MAGIC = struct.pack("<I", 0x1F8B1F8B)


def framed(length, stream):
    return MAGIC + struct.pack("<I", length) + stream


def main():
    message = open(sys.argv[1], "rb").read()
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    level9 = framed(len(message), zlib.compress(message, 9))
    forms = {
        "plain": message,
        "level9": level9,
        "level1": framed(len(message), zlib.compress(message, 1)),
        "stored": framed(len(message), zlib.compress(message, 0)),
        "cut": level9[:-5],
        "badadler": level9[:-1] + bytes([level9[-1] ^ 0xFF]),
        "smallfield": framed(len(message) - 1, zlib.compress(message, 9)),
        "largefield": framed(len(message) + 1000, zlib.compress(message, 9)),
        "magic8": framed(len(message), b""),
    }
    for name, data in forms.items():
        with open(os.path.join(out, name + ".dat"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
