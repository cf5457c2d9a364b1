#!/usr/bin/env python3
"""Decodes a file written by the library's file channel, without the
library: each request is an optional 100-byte port (present when the file
has no message magic there) and a message of a 20-byte header ("QREL", u32
body length, u32 sequence, ...) around one command (u32 body length, u16
opcode, u16 reserved, u32 status, body).  Prints one line per request, with
the names the ruleset and address-set bodies carry, and checks every length.

usage: qrelfwcli-frames.py FILE
"""
import struct
import sys

MAGIC = b"QREL"
PORT_SIZE = 100
RULE_SIZE = 330


def text(raw):
    return raw.split(b"\0", 1)[0].decode("ascii", "replace")


def body_detail(opcode, body):
    if opcode == 3:  # create ruleset: name at 64, rule count at 128, rules from 160
        (count,) = struct.unpack_from("<I", body, 128)
        if len(body) != 160 + count * RULE_SIZE:
            return "BAD LENGTH for %d rules" % count
        return "ruleset %s rules %d" % (text(body[64:128]), count)
    if opcode == 12:  # create address set: name first
        return "addrset %s" % text(body[0:36])
    return ""


def main():
    data = open(sys.argv[1], "rb").read()
    at = 0
    while at < len(data):
        port = ""
        if data[at:at + 4] != MAGIC:
            raw = data[at:at + PORT_SIZE]
            port = "port %s agent %s " % (text(raw[0:64]) or "-", text(raw[64:96]) or "-")
            at += PORT_SIZE
        if data[at:at + 4] != MAGIC:
            sys.exit("no message at offset %d" % at)
        (message_body,) = struct.unpack_from("<I", data, at + 4)
        command = data[at + 20:at + 20 + message_body]
        if len(command) != message_body:
            sys.exit("message at offset %d is cut" % at)
        length, opcode, _, status = struct.unpack_from("<IHHI", command, 0)
        if length + 12 != message_body:
            sys.exit("command length %d does not fill message of %d" % (length, message_body))
        detail = body_detail(opcode, command[12:])
        print(("%sopcode %d length %d status %d %s" % (port, opcode, length, status, detail)).rstrip())
        at += 20 + message_body


if __name__ == "__main__":
    main()
