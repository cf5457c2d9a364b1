#!/usr/bin/python3
"""Two IPFIX collectors on the loopback (127.0.0.1 and ::1), decoded with
Debian's python3-ipfix, an implementation independent of the exporter.

usage: ipfix_loopback_collector.py ENTERPRISE_NUMBER

Prints the two ports on one line, then waits for a line on standard input
(the exporter has sent everything), then prints what each collector
received as JSON: per datagram its size, the header read field by field,
the data records as element name to value and the number of data sets it
could not read for want of their template; the templates it learnt.
Any decoding error ends it with status 1 and the error on standard error.
"""
import datetime
import ipaddress
import json
import socket
import struct
import sys

import ipfix.ie
import ipfix.message


def plain(value):
    if isinstance(value, (bytes, bytearray, memoryview)):
        return bytes(value).hex()
    if isinstance(value, datetime.datetime):
        if value.tzinfo is None:
            value = value.replace(tzinfo=datetime.timezone.utc)
        return int(value.timestamp())
    if isinstance(value, (ipaddress.IPv4Address, ipaddress.IPv6Address)):
        return str(value)
    return value


def drain(sock):
    buffer = ipfix.message.MessageBuffer()
    templates = {}

    def learn(_, template):
        templates[template.tid] = [[ie.pen, ie.num, ie.length] for ie in template.ies]

    buffer.template_record_hook = learn
    unknown = []
    # A data set whose template the collector lacks in that domain is lost.
    buffer.unknown_data_set_hook = lambda _, data: unknown.append(len(data))
    datagrams = []
    sock.setblocking(False)
    while True:
        try:
            data = sock.recv(65536)
        except BlockingIOError:
            break
        version, length, export_time, sequence, domain = struct.unpack("!HHIII", data[:16])
        buffer.from_bytes(data)
        # Templates are read while iterating, so every message is iterated.
        del unknown[:]
        records = [{k: plain(v) for k, v in r.items()} for r in buffer.namedict_iterator()]
        datagrams.append({"size": len(data), "version": version, "length": length,
                          "exportTime": export_time, "sequence": sequence,
                          "domain": domain, "records": records,
                          "unknownSets": len(unknown)})
    return {"datagrams": datagrams, "templates": {str(k): v for k, v in templates.items()}}


def main():
    pen = int(sys.argv[1])
    ipfix.ie.use_iana_default()
    ipfix.ie.for_spec("ruleId(%d/950)<unsigned32>[4]" % pen)
    ipfix.ie.for_spec("vnicUuid(%d/951)<octetArray>[16]" % pen)
    ipfix.ie.for_spec("exportedValue(%d/952)<unsigned32>[4]" % pen)

    v4 = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    v4.bind(("127.0.0.1", 0))
    v6 = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
    v6.bind(("::1", 0))
    print(v4.getsockname()[1], v6.getsockname()[1], flush=True)
    sys.stdin.readline()
    json.dump({"v4": drain(v4), "v6": drain(v6)}, sys.stdout)
    sys.stdout.flush()


if __name__ == "__main__":
    try:
        main()
    except Exception as error:  # any decoder complaint fails the check
        print("decoder error: %r" % (error,), file=sys.stderr)
        sys.exit(1)
