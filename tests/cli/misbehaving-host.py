#!/usr/bin/env python3
"""A simulated host that misbehaves, for the seam's error paths.

Listens on the simulated host's socket and speaks its framing (u32 length,
then the payload), but breaks the exchange the way MODE says:

  die-at-open      exits as soon as a device open arrives
  die-at-request   answers the open, exits as soon as a request arrives
  garbage          answers the open, answers a request with bytes that are
                   not an answer
  oversized        answers the open, answers a request with a well-formed
                   answer whose block and buffers are far larger than sent

It exits after the first connection that opens a firewall device.  A
connection that opens the VM-socket device (the socket library asks it for
its address family when a program starts, wherever the machine's own device
cannot be opened) is answered "no such device" and the host waits for the
next one.  The socket appears (by rename) only once it listens, so a client
never finds it half ready.
"""
import os
import socket
import struct
import sys

PATH = "/run/qrelsim/qrelsimd.sock"


def recv_all(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            sys.exit(0)
        data += chunk
    return data


def read_frame(conn):
    (n,) = struct.unpack("<I", recv_all(conn, 4))
    return recv_all(conn, n)


def write_frame(conn, payload):
    conn.sendall(struct.pack("<I", len(payload)) + payload)


def blob(data):
    return struct.pack("<I", len(data)) + data


def oversized_answer(request):
    # u32 request, result, error; u8 has-block; header, block, buffers.
    (number,) = struct.unpack_from("<I", request, 0)
    big = b"\xaa" * 100000
    answer = struct.pack("<IIIB", number, 0, 0, 1)
    answer += blob(b"\0" * 20) + blob(big) + struct.pack("<I", 1) + blob(big)
    return answer


def main():
    mode = sys.argv[1]
    os.makedirs(os.path.dirname(PATH), exist_ok=True)
    staging = PATH + ".new"
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(staging)
    server.listen(1)
    os.rename(staging, PATH)
    while True:
        conn, _ = server.accept()
        frame = read_frame(conn)
        if frame[:1] == b"O" and b"vsock" in frame:
            write_frame(conn, struct.pack("<I", 2))  # ENOENT
            conn.close()
            continue
        serve(conn, mode, frame)


def serve(conn, mode, frame):
    while True:
        kind = frame[:1]
        if kind == b"O":
            if mode == "die-at-open":
                os._exit(0)
            write_frame(conn, struct.pack("<I", 0))
        elif kind == b"R":
            if mode == "die-at-request":
                os._exit(0)
            if mode == "garbage":
                write_frame(conn, b"\x01\x02\x03")
            else:
                write_frame(conn, oversized_answer(frame[1:]))
        frame = read_frame(conn)


if __name__ == "__main__":
    main()
