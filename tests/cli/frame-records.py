#!/usr/bin/env python3
"""Writes text-form tarn messages as one framed file on standard output:
each message encoded by protoc, preceded by its length as a base-128 varint.

usage: frame-records.py MESSAGE-TYPE FILE...   (FILE: one text-form message)
       frame-records.py --split FILE PREFIX      (each record to PREFIX.N, from 1)
"""
import os
import subprocess
import sys


def varint(n):
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        if n:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def split(path, prefix):
    data = open(path, "rb").read()
    at, n = 0, 0
    while at < len(data):
        length, shift = 0, 0
        while True:
            byte = data[at]
            at += 1
            length |= (byte & 0x7F) << shift
            shift += 7
            if not byte & 0x80:
                break
        n += 1
        with open("%s.%d" % (prefix, n), "wb") as out:
            out.write(data[at:at + length])
        at += length


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    if sys.argv[1] == "--split":
        split(sys.argv[2], sys.argv[3])
        return
    source = os.environ["QREL_SOURCE_DIR"]
    message = sys.argv[1]
    out = sys.stdout.buffer
    for path in sys.argv[2:]:
        with open(path, "rb") as text:
            encoded = subprocess.run(
                ["protoc", "--proto_path=" + source, "--encode=tarn." + message,
                 "lib/qrelfwlib/tarn.proto"],
                stdin=text, stdout=subprocess.PIPE, check=True, cwd=source).stdout
        out.write(varint(len(encoded)) + encoded)


if __name__ == "__main__":
    main()
