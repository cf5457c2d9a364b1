#!/usr/bin/env python3
"""Checks a file the library saved in the compressed form, independently of
it: the magic, the zlib header of level 9 (78 DA), and the length field
against the inflated size.  Prints the plain message to standard output.

usage: check_file_form.py FILE
"""
import struct
import sys
import zlib


def main():
    data = open(sys.argv[1], "rb").read()
    if len(data) < 10 or struct.unpack_from("<I", data, 0)[0] != 0x1F8B1F8B:
        sys.exit("no magic")
    if data[8:10] != b"\x78\xda":
        sys.exit("not a level-9 zlib header: " + data[8:10].hex())
    plain = zlib.decompress(data[8:])
    if struct.unpack_from("<I", data, 4)[0] != len(plain):
        sys.exit("length field %d, inflated %d" % (struct.unpack_from("<I", data, 4)[0], len(plain)))
    sys.stdout.buffer.write(plain)


if __name__ == "__main__":
    main()
