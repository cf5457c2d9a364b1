"""Counts the UDP datagrams that reach the given loopback ports.

usage: udp-count.py READYFILE STOPFILE ADDRESS:PORT...

Binds every ADDRESS:PORT (an IPv6 address in brackets), creates READYFILE,
and when STOPFILE appears prints "ADDRESS:PORT datagrams" for each.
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


ready, stop = sys.argv[1], sys.argv[2]
sockets = [bind(spec) for spec in sys.argv[3:]]
counts = {spec: 0 for spec, _ in sockets}
open(ready, "w").close()
while not os.path.exists(stop):
    readable, _, _ = select.select([s for _, s in sockets], [], [], 0.02)
    for spec, sock in sockets:
        if sock in readable:
            sock.recv(65536)
            counts[spec] += 1
for spec, _ in sockets:
    print(spec, counts[spec])
