#!/usr/bin/env python3
"""Stands in for the system log inside a private world: listens on a datagram
socket and appends each message's text, without the priority, time stamp and
tag that syslog() puts in front, as one line to a file.

usage: syslog-capture.py SOCKET FILE
"""
import os
import re
import socket
import sys

HEADER = re.compile(rb"^<\d+>(?:[A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d )?[^:\[ ]*(?:\[\d+\])?: ")


def main():
    path, out = sys.argv[1], sys.argv[2]
    if os.path.exists(path):
        os.unlink(path)
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    sock.bind(path)
    os.chmod(path, 0o666)
    with open(out, "ab", buffering=0) as log:
        while True:
            message = sock.recv(65536)
            text = HEADER.sub(b"", message, count=1).rstrip(b"\n\0")
            log.write(text.replace(b"\n", b"\\n") + b"\n")


if __name__ == "__main__":
    main()
