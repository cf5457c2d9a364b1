"""Counts the UDP datagrams that reach the given loopback ports.

usage: udp-count.py STOPFILE ADDRESS:PORT...

Binds every ADDRESS:PORT (an IPv6 address in brackets), prints "ready", and
when STOPFILE appears prints "ADDRESS:PORT datagrams" for each and ends.  A
reader of its output knows when the ports are bound, and when the counts are
whole (end of file), without waiting for the process: if it ends early, the
reader sees end of file at once.
"""
import os
import select
import socket
import sys


def bind(spec):
    host, port = spec.rsplit(":", 1)
    family = socket.AF_INET6 if host.startswith("[") else socket.AF_INET
    sock = socket.socket(family, socket.SOCK_DGRAM)
    sock.bind((host.strip("[]"), int(port)))
    return spec, sock


stop = sys.argv[1]
sockets = [bind(spec) for spec in sys.argv[2:]]
counts = {spec: 0 for spec, _ in sockets}
print("ready", flush=True)
while not os.path.exists(stop):
    readable, _, _ = select.select([s for _, s in sockets], [], [], 0.02)
    for spec, sock in sockets:
        if sock in readable:
            sock.recv(65536)
            counts[spec] += 1
for spec, _ in sockets:
    print(spec, counts[spec])
