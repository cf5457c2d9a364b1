#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/<target>/ (a few small, valid
inputs per fuzz target, built from the layouts the targets read) and the
inputs of fuzz/findings/.  Run it again after changing a layout; the output
is the same on every run."""

import hashlib
import json
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def u8(v):
    return struct.pack("<B", v)


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def u64(v):
    return struct.pack("<Q", v)


def be16(v):
    return struct.pack(">H", v)


def text(s, width):
    b = s.encode()
    return b + bytes(width - len(b))


def wire_bytes(b):
    return u32(len(b)) + b


# ---- framed requests and hypervisor calls (platform/Wire.h) ----------------


def device_call(request, block, buffers=(), header_length=None, firewall=True):
    header = b""
    if firewall:
        length = len(block) if header_length is None else header_length
        header = u32(request) + u32(0) + u32(length) + u64(0x7F0000001000)
    frame = u32(request) + u32(0) + u32(0) + u8(1) + wire_bytes(header) + wire_bytes(block)
    frame += u32(len(buffers))
    for b in buffers:
        frame += wire_bytes(b)
    return frame


def with_buffer(block, size_at, buffer_len):
    """A block whose buffer-length word at size_at says buffer_len."""
    block = bytearray(block)
    block[size_at:size_at + 4] = u32(buffer_len)
    return bytes(block)


def hv_call(call, args):
    frame = u32(call) + u32(0) + u32(0) + u32(len(args))
    for kind, value, data in args:
        frame += u8(kind) + u64(value) + wire_bytes(data)
    return frame


VALUE, IN, OUT, INOUT = 0, 1, 2, 3


def sim_request_seeds():
    agent = text("ostrel-sfw", 100)
    filters = with_buffer(agent + bytes(16), 104, 2 * 412)
    instances = with_buffer(bytes(48), 36, 293)
    export = text("nic-1002672-eth0-ostrel-sfw.2", 100) + u32(0xC0044470) + u32(4) + u32(0)
    table = text("ostrel-sfw", 40)
    return {
        "filter-list": device_call(21, filters, [bytes(2 * 412)]),
        "instances-get": device_call(5, instances, [bytes(293)]),
        "profiles-count": device_call(11, bytes(116), [b""]),
        "export-version": device_call(19, export, header_length=108),
        "create-agent": device_call(23, text("fuzz-agent", 100)),
        "exclude-entries": device_call(4, with_buffer(table + bytes(12), 48, 64), [bytes(64)],
                                       firewall=False),
        "include-size": device_call(8, table + bytes(4), firewall=False),
    }


def sim_hypervisor_seeds():
    md5 = b"0" * 32 + b"\0"
    return {
        "interface-checksum": hv_call(0x400, [(OUT, 0, bytes(4))]),
        "defs-version": hv_call(0x4AE, [(IN, 0, md5), (INOUT, 0, bytes(64)), (VALUE, 64, b"")]),
        "module-id": hv_call(0x4B0, [(IN, 0, b"fuzzmod\0"), (OUT, 0, bytes(4))]),
        "module-node-count": hv_call(0x4AF, [(VALUE, 1, b""), (OUT, 0, bytes(4))]),
        "filter-activate": hv_call(0x43D, [(VALUE, 1, b""), (VALUE, 0, b""), (VALUE, 2, b"")]),
    }


# ---- library messages over the socket channel ------------------------------


def library_message(opcode, body, length_body=None):
    n = len(body) if length_body is None else length_body
    header = b"QREL" + u32(n + 12) + u32(0) + u16(1) + u8(0) + u8(1) + u32(1)
    command = u32(n) + u32(opcode) + u32(0)
    return header + command + body


def socket_peer_seeds():
    return {
        "opcode-2": library_message(2, bytes(range(8))),
        "opcode-2-then-60": library_message(2, bytes(8)) + library_message(60, bytes(16)),
        "unknown-opcode": library_message(60, b"x" * 16),
    }


# ---- records (qrelfw/FWAddress.h, qrelfw/FWRecords.h) ----------------------


def address(kind, payload=b"", flags=0):
    return u16(kind) + u8(flags) + u8(0) + payload + bytes(36 - len(payload))


IPV4 = bytes([10, 1, 2, 3])
IPV4_END = bytes([10, 1, 2, 200])
IPV6 = bytes([0x20, 0x01, 0x0D, 0xB8] + [0] * 11 + [1])
IPV6_END = bytes([0x20, 0x01, 0x0D, 0xB8] + [0] * 11 + [0x80])
MAC = bytes([0x00, 0x50, 0x56, 0x01, 0x02, 0x03])
MAC_END = bytes([0x00, 0x50, 0x56, 0x01, 0x02, 0xFF])
MASK = bytes([0xFF] * 5 + [0])

ADDRESSES = {
    "any": address(0),
    "ipv4": address(1, IPV4),
    "ipv6": address(2, IPV6),
    "ipv4-range": address(3, IPV4 + IPV4_END),
    "ipv6-range": address(4, IPV6 + IPV6_END),
    "ipv4-cidr": address(5, bytes([10, 1, 0, 0, 16])),
    "ipv6-cidr": address(6, IPV6 + bytes([64])),
    "mac": address(7, MAC),
    "mac-range": address(8, MAC + MAC_END),
    "mac-mask": address(9, MAC + MASK),
    "addrset": address(11, b"shared-set-1\0"),
    "not-ipv4": address(1, IPV4, flags=1),
}


def port_area(kind, payload, direction):
    header = u16(direction | (kind << 3))
    area = header + payload
    return area + bytes(38 - len(area))


def action(action_id, flags=0, target=b""):
    return target + bytes(64 - len(target)) + u16(0) + u8(action_id) + u8(flags)


def rule(rule_id, src, dst, dst_ports=None, act=None, protocol=None):
    r = u32(rule_id) + u32(rule_id) + bytes(4) + src + dst
    r += bytes(38)
    r += dst_ports if dst_ports is not None else bytes(38)
    r += act if act is not None else action(0)
    flags = 0x3 if dst_ports is not None else 0
    if protocol is not None:
        flags |= 0x04 | 0x10
    r += u8(flags) + u8(0) + u8(0) + u8(0)
    r += u16(protocol or 0)
    r += bytes(56)
    r += text("seed", 32)
    assert len(r) == 330, len(r)
    return r


def rules():
    tcp80 = port_area(1, be16(80), 2)
    return {
        "any-accept": rule(1, ADDRESSES["any"], ADDRESSES["any"]),
        "ipv4-tcp-port": rule(2, ADDRESSES["ipv4"], ADDRESSES["ipv4-cidr"], tcp80, action(1), 6),
        "ipv6-range": rule(3, ADDRESSES["ipv6-range"], ADDRESSES["ipv6"], act=action(0, 1)),
        "mac-drop": rule(4, ADDRESSES["mac"], ADDRESSES["mac-mask"], act=action(1)),
    }


def rule_record_seeds():
    r = rules()
    return {
        "one-rule": u8(64) + r["any-accept"],
        "two-rules": u8(128) + r["ipv4-tcp-port"] + r["ipv6-range"],
        "small-buffer": u8(2) + r["mac-drop"],
    }


def kernel_flow(flow_id, rec_type, protocol, family, packets=3, octets=1500):
    r = bytearray(246)
    r[0:8] = struct.pack(">Q", flow_id)
    r[76:84] = u32(1700000000) + u32(1700000100)
    r[84], r[86], r[87] = rec_type, protocol, family
    r[102:110] = u64(packets)
    r[118:126] = u64(octets)
    r[138] = 1
    return bytes(r)


def ipfix_record_seeds():
    return {
        "ipv4-tcp-active": kernel_flow(1, 1, 6, 2),
        "ipv6-icmp-rejected": kernel_flow(2, 6, 58, 28),
        "layer2-and-unknown-type": kernel_flow(3, 4, 0, 0) + kernel_flow(4, 9, 17, 2),
        "short": kernel_flow(5, 2, 17, 28)[:100],
    }


def model_record_seeds():
    seeds = {}
    for name, rec in ADDRESSES.items():
        seeds["address-" + name] = u8(0) + u8(16) + rec
    seeds["portspec-port"] = u8(1) + u8(16) + port_area(1, be16(443), 2)
    seeds["portspec-range"] = u8(1) + u8(16) + port_area(2, be16(1000) + be16(2000), 1)
    seeds["portspec-set"] = u8(1) + u8(16) + port_area(
        3, u8(3) + u8(0) + be16(22) + be16(80) + be16(443) + bytes(24) + u32(0), 2)
    seeds["action-accept-log"] = u8(2) + u8(16) + action(0, 1)
    for name, rec in rules().items():
        seeds["rule-" + name] = u8(3) + u8(64) + rec
    seeds["address-text"] = u8(4) + u8(32) + ADDRESSES["ipv4"] + ADDRESSES["mac-range"]
    seeds["address-set-ip"] = u8(5) + u8(0) + ADDRESSES["ipv4"] + ADDRESSES["ipv6-cidr"]
    seeds["address-set-mac"] = u8(12) + u8(0) + ADDRESSES["mac"] + ADDRESSES["mac-range"]
    flow = u32(0x0303) + u32(0) + u8(1) + u8(1) + bytes([6] + [0] * 7) + be16(0x0800)
    flow += bytes(6) + MAC + MASK + bytes(12)
    flow += bytes(162 - len(flow))
    seeds["flow-exclusion"] = u8(6) + u8(16) + flow
    seeds["ssl-info"] = u8(6) + u8(16) + b"TLSv1.2,1:web,2:c02f"
    return seeds


# ---- texts -------------------------------------------------------------------


def text_parser_seeds():
    # The first byte picks the family (its value mod 6) and a variant.
    families = {
        0: ["80", "1000-2000", "0x1f", "24", "10,20,30", "tcp_established 60 udp 30", "api"],
        1: ["10.1.2.3", "10.1.0.0/16", "10.1.2.3-10.1.2.9", "2001:db8::1/64",
            "10.0.0.1:8080", "00:50:56:01:02:03/ff:ff:ff:ff:ff:00"],
        2: ["421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f",
            "42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f:001",
            "421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.002"],
        3: ["10.1.2.3", "2001:db8::/32", "10.0.0.1-10.0.0.20"],
        4: ["443", "1000-2000", "22,80,443"],
        5: ["4=10.1.2.3=5=2=0x6558=00:50:56:aa:bb:cc=1", "3=10.9.8.7=00:50:56:0d:0e:0f=1",
            "nic-1002672-eth0-ostrel-sfw.2", "0x7fffffff"],
    }
    seeds = {}
    for family, texts in families.items():
        for i, t in enumerate(texts):
            seeds["family%d-%d" % (family, i)] = u8(family) + t.encode()
    # MAC set members: variant 1 of family 3.
    seeds["family3-mac"] = u8(3 + 6) + b"00:50:56:01:02:03"
    return seeds


# ---- scripted kernels --------------------------------------------------------


def front_end_seeds():
    # The first byte picks the command line (see FrontEndReplies_fuzz.cpp);
    # with nothing after it the kernel answers every request "done" and
    # leaves it as sent.
    names = ["getfilters", "getfilters-s", "getfwfilters-agent", "getfiltertables",
             "getfiltertables-agent", "clrpsftable", "clrpsftable-exclude", "getinstances",
             "getinstances-id", "getprofiles", "getprofiles-filter", "getexportversion",
             "addfilter", "deletefilter"]
    # The library's commands follow, each over the shared pseudo filter.
    names += ["getrules", "getrules-stats", "getrules-dlb", "getrulesets-one", "getaddrsets",
              "getaddrsets-entry", "getaddrsets-table", "getaddrsets-one-all", "getspoofguard",
              "getspoofguard-stats", "getfilterstat", "getkifflags", "gettimeout",
              "gettcpstrict", "getsharedaddrset", "describe-lists", "describe-rules",
              "describe-addrset", "describe-connections", "describe-spoofguard-kif",
              "getrules-filter", "setaddrsetcfg-getvalid"]
    seeds = {name: u8(i) for i, name in enumerate(names)}
    seeds["getinstances-one-record"] = u8(8) + bytes(48) + text("si-1", 293)
    return seeds


# ---- protobuf wire form, for the configuration files ---------------------


def varint(v):
    out = b""
    while True:
        b = v & 0x7F
        v >>= 7
        if v:
            out += u8(b | 0x80)
        else:
            return out + u8(b)


def pb_int(field, v):
    return varint(field << 3) + varint(v & 0xFFFFFFFFFFFFFFFF)


def pb_bytes(field, b):
    if isinstance(b, str):
        b = b.encode()
    return varint((field << 3) | 2) + varint(len(b)) + b


def thresholds_file_seeds():
    return {
        "set": pb_int(1, 0) + pb_int(2, 80) + pb_int(4, 70) + pb_int(6, 5000),
        "runtime-get": pb_int(1, 1) + pb_int(3, 12) + pb_int(5, 40) + pb_int(7, 123),
        "type-only": pb_int(1, 0),
    }


def flow_config_file_seeds():
    aggregation = pb_bytes(7, b"".join(pb_int(f, 1) for f in range(1, 6)))
    exclusion = pb_bytes(5, pb_bytes(1, "10.0.0.0/24") + pb_bytes(3, "22") + pb_bytes(4, "tcp")
                         + pb_bytes(5, "00:50:56:00:00:01") + pb_bytes(11, "0x0800"))
    vnic = pb_bytes(5, pb_bytes(7, "421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000")
                    + pb_bytes(2, "2001:db8::1-2001:db8::9"))
    head = pb_int(1, 0) + pb_int(2, 1) + pb_int(4, 0)
    return {
        "empty": head + pb_int(6, 0) + aggregation,
        "exclusions": head + exclusion + vnic + pb_int(6, 1) + aggregation,
    }


def ipfix_config_file_seeds():
    v4 = pb_bytes(3, pb_int(1, 0) + pb_bytes(2, "192.0.2.10") + pb_int(3, 4739))
    v6 = pb_bytes(3, pb_int(1, 1) + pb_bytes(2, "2001:db8::10") + pb_int(3, 2055))
    return {
        "disabled": pb_int(1, 0) + pb_int(2, 0),
        "collectors": pb_int(1, 1) + pb_int(2, 7) + v4 + v6 + pb_int(4, 30),
    }


def sys_info_seeds():
    return {
        "version": u8(0) + u32(0),
        "vm-list": u8(1) + u32(1),
        "cartel-id": u8(2) + u32(1),
        "module-node": u8(3) + u32(1),
        "type": u8(4) + u32(0x10003),
        "all-instances": u8(5) + u32(0),
        # Sixteen levels of three fields: refused once the fetch has made its
        # share of calls, instead of 3^15 calls.
        "type-chain-16x3": type_chain(16, 3),
    }


def type_chain(levels, fields):
    """SysInfoReplies_fuzz input: a kernel whose type 1 is a structure of
    `fields` fields of type 2, and so on down to a scalar type `levels`,
    each answer given once (the scripted kernel repeats it).  Fetching type
    1 asks about fields ** (levels - 1) types."""
    front, tail, seen = bytearray(), [], set()

    def answer(outs):
        tail.append(0)  # status: done
        for data in outs:
            tail.append(len(data))
            front.extend(data)

    def fetch(t):
        if ("t", t) not in seen:
            seen.add(("t", t))
            kind, count = (2, fields) if t < levels else (0, 0)
            answer([u32(kind) + u32(4) + u32(count) + u32(0), b"T%d\0" % t, b""])
        if t == levels:
            return
        for i in range(fields):
            if ("f", t, i) not in seen:
                seen.add(("f", t, i))
                answer([u32(t + 1), u32(4 * i), b"f%d\0" % i, b""])
                fetch(t + 1)

    fetch(1)
    # Bytes are taken from the front, numbers from the back.
    return u8(4) + u32(1) + bytes(front) + bytes(reversed(tail))


def findings():
    """Inputs of faults not mended yet (none at present)."""
    return {}


# ---- files -----------------------------------------------------------------


def kiq_cache_file(records, modules_at, module_count):
    """Records chained by their length words (even), a last word with bit 0
    set, then the 68-byte main header that ends the file."""
    defs = os.path.join(HERE, "..", "lib", "zuksysinfo", "KiqNodeDefs.def")
    with open(defs, "rb") as f:
        md5 = hashlib.md5(f.read()).hexdigest()
    body = b"".join(u32(4 + len(r) << 1) + r for r in records) + u32(4 << 1 | 1)
    header = u32(module_count) + text("fuzz-kernel", 21) + text(md5, 33)
    header += bytes(64 - len(header)) + u32(modules_at)
    return body + header


def cache_module(module_id, node_count, capacity, first_node):
    return u32(module_id) + text("fuzzmod", 32) + u32(node_count) + u32(capacity) + \
        u32(first_node) + u32(0)


def kiq_cache_seeds():
    node = u32(0) + u64(0x1234) + u32(0) * 5 + u32(0) + u32(0)
    # The module record is the first record's body (offset 4), its node the
    # second's (offset 4 + 52 + 4).
    return {
        "no-modules": kiq_cache_file([], 0, 0),
        "one-empty-module": kiq_cache_file([cache_module(1, 0, 0, 0)], 4, 1),
        "one-node": kiq_cache_file([cache_module(1, 1, 4, 60), node], 4, 1),
    }


def sim_host_file_seeds():
    demo = os.path.join(HERE, "..", "sim", "hosts", "demo.json")
    with open(demo, "rb") as f:
        demo_bytes = f.read()
    small = {
        "agents": ["ostrel-sfw"],
        "vms": [{"name": "vm", "worldId": 1, "uuid": "00112233445566778899aabbccddeeff",
                 "vcpus": 2, "vnics": [{"filters": [{"stats": [1, 2, 3]}]}]}],
    }
    tables = {
        "filterTables": {"ostrel-sfw": {
            "exclude": [{"type": 0, "switch": "vSwitch0"}, {"type": 3, "uuid":
                        "421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f"}],
            "include": [{"type": 6}, {"type": 2, "payload": "0102", "length": 9}]}},
    }
    services = {
        "serviceInstances": [{"id": "si-1", "transport": {"protocol": 3, "address": "10.0.0.9",
                                                          "gatewayMac": "00:50:56:01:02:03"}}],
        "serviceProfiles": [{"id": "sp-1", "instance": "si-1", "filter": "nic-1-eth0-a.2"}],
        "kernelDefinitions": "other",
    }
    dump = lambda d: json.dumps(d, sort_keys=True).encode()
    return {"demo.json": demo_bytes, "small.json": dump(small), "tables.json": dump(tables),
            "services.json": dump(services), "empty.json": b"{}",
            # A number that is not a whole number in range is refused.
            "float-world-id": b'{"vms":[{"worldId":1e30,"uuid":"00112233445566778899aabbccddeeff"}]}'}


TARGETS = {
    "SimRequest_fuzz": sim_request_seeds,
    "SimHypervisor_fuzz": sim_hypervisor_seeds,
    "LibrarySocketPeer_fuzz": socket_peer_seeds,
    "RuleRecord_fuzz": rule_record_seeds,
    "ModelRecords_fuzz": model_record_seeds,
    "TextParsers_fuzz": text_parser_seeds,
    "FrontEndReplies_fuzz": front_end_seeds,
    "SysInfoReplies_fuzz": sys_info_seeds,
    "KiqCache_fuzz": kiq_cache_seeds,
    "SimHostFile_fuzz": sim_host_file_seeds,
    "IpfixRecord_fuzz": ipfix_record_seeds,
    "ThresholdsFile_fuzz": thresholds_file_seeds,
    "FlowConfigFile_fuzz": flow_config_file_seeds,
    "IpfixConfigFile_fuzz": ipfix_config_file_seeds,
}


def main():
    findings_dir = os.path.join(HERE, "findings")
    os.makedirs(findings_dir, exist_ok=True)
    for name, data in findings().items():
        with open(os.path.join(findings_dir, name), "wb") as f:
            f.write(data)
    for target, make in TARGETS.items():
        folder = os.path.join(CORPUS, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in sorted(make().items()):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
