getflows (also getfwflows) counts a filter's flow records in the kernel, fetches
them and prints one line each; with -t it repeats at that interval.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/flow-records.json"
  $ F0=nic-2001-eth0-ostrel-sfw.2 F1=nic-2001-eth1-ostrel-sfw.2 F2=nic-2001-eth2-ostrel-sfw.2
  $ block22() { qrelsim received 22 | sed -n '/^block/,/^buffer/p'; }

Usage, the missing filter, a name one character too long, a filter the lookup
does not find, and the options that are refused.

  $ qrelioctl getflows -h
  Get flow records of a filter.
  
  Usage: qrelioctl getflows <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -t <number> : refresh interval in seconds
      -F <number> : flush flows in kernel after fetching, must be 0 or 1
      -h          : this help message
  $ qrelioctl getfwflows
  ERROR: filter is missing.
  Get flow records of a filter.
  
  Usage: qrelioctl getfwflows <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -t <number> : refresh interval in seconds
      -F <number> : flush flows in kernel after fetching, must be 0 or 1
      -h          : this help message
  [1]
  $ qrelioctl getflows -f $(printf 'n%.0s' $(seq 100))
  ERROR: invalid filter name nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn
  [1]
  $ qrelioctl getflows -f nic-2001-eth7-ostrel-sfw.2
  ERROR: failed to find filter in kernel: nic-2001-eth7-ostrel-sfw.2
  [1]
  $ qrelioctl getflows -f $F0 -F 2
  ERROR: Invalid flush value 2, expected 0 or 1
  [1]

The filter is looked up as soon as -f is read: a later option, -h included,
is not reached when the lookup fails; one before it is.

  $ qrelioctl getflows -f nic-2001-eth7-ostrel-sfw.2 -F 2
  ERROR: failed to find filter in kernel: nic-2001-eth7-ostrel-sfw.2
  [1]
  $ qrelioctl getflows -f nic-2001-eth7-ostrel-sfw.2 -h
  ERROR: failed to find filter in kernel: nic-2001-eth7-ostrel-sfw.2
  [1]
  $ qrelioctl getflows -F 2 -f nic-2001-eth7-ostrel-sfw.2
  ERROR: Invalid flush value 2, expected 0 or 1
  [1]
  $ qrelioctl getflows -f nic-2001 -f $F0 -F 2
  ERROR: failed to read agent name from filter nic-2001
  [1]
  $ for bad in "-t x" "-t -1" "-t 1x" "-F one" "-F ''"; do
  >   qrelioctl getflows -f $F0 $bad | head -1; echo "$bad: ${PIPESTATUS[0]}"
  > done
  Get flow records of a filter.
  -t x: 1
  Get flow records of a filter.
  -t -1: 1
  Get flow records of a filter.
  -t 1x: 1
  Get flow records of a filter.
  -F one: 1
  Get flow records of a filter.
  -F '': 1
  $ qrelsim journal | grep -c '^qrel 22 '
  0
  [1]

A filter without flows: the counts, then "No records found" on a line of its
own.

  $ qrelioctl getflows -f $F2
  Count retrieved from kernel active(L3,L4)=0, active(L2)+inactive(L3,L4)=0, drop(L2,L3,L4)=0
  No records found

Layer-3/4 flows over IPv4 and IPv6: TCP and UDP with service names, TCP
numbers, states and TLS text, with and without a middle address.  Kind 6 and
any kind beyond prints "Invalid".

  $ qrelioctl getflows -f $F0
  Count retrieved from kernel active(L3,L4)=2, active(L2)+inactive(L3,L4)=4, drop(L2,L3,L4)=2
  1 Active tcp 0800 OUT 1012 3 4 (blocked) 10.0.0.5:Unknown(51000) -> 10.0.0.10:https(443) 7 EST:EST TLS,TLSv1.2 1200 960 10 8
  2 Inactive tcp 0800 IN 7 0 1 (S) 10.0.0.5:Unknown(51001) -> 192.168.0.1:Unknown(8443) -> 10.0.0.10:http(80) 65535 TIMEWAIT:other(11)  3 4 1 2
  3 Inactive tcp 86dd IN 9 0 0 (blocked,S) 2001:db8::5:Unknown(40000) -> 2001:db8::10:ssh(22) 1 LISTEN:SYNSENT  7 8 5 6
  4 Inactive tcp 86dd N/A 0 0 0  2001:db8::5:Unknown(40001) -> 2001:db8::1:Unknown(2222) -> 2001:db8::10:ssh(22) 0 FINWAIT2:SYNRECV ssh 0 0 0 0
  5 Active udp 0800 OUT 0 0 0  10.0.0.5:mdns(5353) -> 10.0.0.53:domain(53)  70 140 1 1
  6 Drop udp 0800 N/A 0   10.0.0.5:mdns(5353) -> 10.0.0.1:Unknown(1053) -> 10.0.0.53:domain(53) x,quic 0 0 0 0
  7 Inactive udp 86dd N/A 0 0 0  fe80::1:dhcpv6-client(546) -> ff02::1:2:dhcpv6-server(547)  0 0 0 0
  8 Invalid udp 86dd N/A 0 1 1  fe80::1:dhcpv6-client(546) -> fe80::2:Unknown(1000) -> ff02::1:2:dhcpv6-server(547)  0 0 0 0

ICMP and ICMPv6 with type and code, protocols 0 and 41, another protocol as
the area's first word, TCP of an unknown family (its text breaks the line),
layer-2 flows by their MACs; -v adds the times in local time.

  $ TZ=IST-5:30 qrelioctl getflows -f $F1 -v
  Count retrieved from kernel active(L3,L4)=1, active(L2)+inactive(L3,L4)=10, drop(L2,L3,L4)=3
  10 Drop icmp 0800 IN 0   10.1.0.1 -> 10.1.0.2 8 0 84 0 1 0 Start: Wed, 15 Nov 2023 03:43:20 +0530, End: Wed, 15 Nov 2023 04:43:20 +0530
  11 Inactive icmp 0800 N/A 0 0 0  10.1.0.1 -> 10.1.0.254 -> 10.1.0.2 0 0 0 0 0 0 Start: Thu, 01 Jan 1970 05:30:00 +0530, End: Thu, 01 Jan 1970 05:30:00 +0530
  12 Inactive ipv6-icmp 86dd N/A 0 0 0  fe80::1 -> ff02::2 133 0 0 0 0 0 Start: Thu, 01 Jan 1970 05:30:00 +0530, End: Thu, 01 Jan 1970 05:30:00 +0530
  13 Inactive ipv6-icmp 86dd N/A 0 0 0  fe80::1 -> fe80::9 -> ff02::2 135 1 0 0 0 0 Start: Thu, 01 Jan 1970 05:30:00 +0530, End: Thu, 01 Jan 1970 05:30:00 +0530
  14 Inactive ip 0800 N/A 0 0 0  10.1.0.1 -> 10.1.0.2 0 0 0 0 Start: Thu, 01 Jan 1970 05:30:00 +0530, End: Thu, 01 Jan 1970 05:30:00 +0530
  15 Inactive ip 0800 N/A 0 0 0  10.1.0.1 -> 10.1.0.3 -> 10.1.0.2 0 0 0 0 Start: Thu, 01 Jan 1970 05:30:00 +0530, End: Thu, 01 Jan 1970 05:30:00 +0530
  16 Inactive ipv6 86dd N/A 0 0 0  2001:db8::1 -> 2001:db8::2 0 0 0 0 Start: Thu, 01 Jan 1970 05:30:00 +0530, End: Thu, 01 Jan 1970 05:30:00 +0530
  17 Inactive ipv6 86dd N/A 0 0 0  2001:db8::1 -> 2001:db8::3 -> 2001:db8::2 0 0 0 0 Start: Thu, 01 Jan 1970 05:30:00 +0530, End: Thu, 01 Jan 1970 05:30:00 +0530
  18 Inactive gre 0800 N/A 0 0 0  Other(200010a0100010a) 0 0 0 0 Start: Thu, 01 Jan 1970 05:30:00 +0530, End: Thu, 01 Jan 1970 05:30:00 +0530
  19 Inactive tcp 0800 N/A 0 0 0  Unknown Address family 10
   0 0 0 0 Start: Thu, 01 Jan 1970 05:30:00 +0530, End: Thu, 01 Jan 1970 05:30:00 +0530
  1a L2 pass  0806 N/A 0   00:50:56:00:00:01 ff:ff:ff:ff:ff:ff 0 0 0 0 Start: Thu, 01 Jan 1970 05:30:00 +0530, End: Thu, 01 Jan 1970 05:30:00 +0530
  1b L2 drop  88cc N/A 0   00:50:56:00:00:02 01:80:c2:00:00:0e 0 0 0 0 Start: Thu, 01 Jan 1970 05:30:00 +0530, End: Thu, 01 Jan 1970 05:30:00 +0530
  1c Invalid ip 0800 N/A 0 7 7  10.1.0.1 -> 10.1.0.2 0 0 0 0 Start: Thu, 01 Jan 1970 05:30:00 +0530, End: Thu, 01 Jan 1970 05:30:00 +0530
  ffffffffffffffff Active other(253) 0800 N/A 0 0 0  Other(200010a0100010a) 2 3 9223372036854775807 1 Start: Thu, 01 Jan 1970 05:30:00 +0530, End: Thu, 01 Jan 1970 05:30:00 +0530

The request: the agent derived from the filter name, the looked-up port, the
keep byte (201) 1 without -F, and the buffer sized for exactly the counted
records after a 20-byte prefix.

  $ block22 | grep -E '^(block|buffer0|0000:|0060:|0070:)'
  block (226 bytes)
  0000: 6f 73 74 72 65 6c 2d 73 66 77 00 00 00 00 00 00
  0060: 00 00 00 00 35 30 20 31 32 20 33 34 20 35 36 20
  0070: 37 38 20 39 61 20 62 63 20 64 65 2d 66 30 20 31
  buffer0 (3464 bytes)
  $ block22 | grep '^00c0:' | cut -c1-47
  00c0: 00 00 00 00 01 00 00 01 02 01 88 0d 00 00
  $ block22 | grep '^00d0:' | cut -c25-
  01 00 00 00 0a 00 00 00 03 00

-F 1 sends keep byte 0, and the kernel lets go of the returned flows; -F 0
keeps them, and a negative -F is taken (its low byte, lowest bit inverted).

  $ qrelioctl getflows -f $F0 -F 0 | tail -1
  8 Invalid udp 86dd N/A 0 1 1  fe80::1:dhcpv6-client(546) -> fe80::2:Unknown(1000) -> ff02::1:2:dhcpv6-server(547)  0 0 0 0
  $ block22 | grep '^00c0:' | cut -c1-35
  00c0: 00 00 00 00 00 00 00 01 02 01
  $ qrelioctl getflows -f $F0 -F -2 | wc -l
  9
  $ block22 | grep '^00c0:' | cut -c1-35
  00c0: 00 00 00 00 00 00 00 01 02 ff
  $ qrelioctl getfwflows -f $F0 -F 1 | wc -l
  9
  $ block22 | grep '^00c0:' | cut -c1-35
  00c0: 00 00 00 00 00 00 00 01 02 00
  $ qrelioctl getflows -f $F0
  Count retrieved from kernel active(L3,L4)=0, active(L2)+inactive(L3,L4)=0, drop(L2,L3,L4)=0
  No records found

More records claimed by the fetch than were counted: only those the buffer
was sized for are printed.

  $ qrelsim flows $F2 '[{"id": 1, "kind": 1, "protocol": 0, "from": "10.2.0.1", "to": "10.2.0.2"},
  >                     {"id": 2, "kind": 1, "protocol": 0, "from": "10.2.0.1", "to": "10.2.0.3"}]'
  $ qrelsim fault 22 count 2 && qrelsim fault 22 count 9
  $ qrelioctl getflows -f $F2
  Count retrieved from kernel active(L3,L4)=2, active(L2)+inactive(L3,L4)=0, drop(L2,L3,L4)=0
  1 Active ip 0800 N/A 0 0 0  10.2.0.1 -> 10.2.0.2 0 0 0 0
  2 Active ip 0800 N/A 0 0 0  10.2.0.1 -> 10.2.0.3 0 0 0 0

Counts whose sum, or whose buffer size, does not fit 32 bits are refused
before anything is fetched; a failing request ends the command.

  $ qrelsim flows $F2 '[{"id": 1, "kind": 2}]'
  $ qrelsim fault 22 count 4294967295
  $ qrelioctl getflows -f $F2
  Count retrieved from kernel active(L3,L4)=-1, active(L2)+inactive(L3,L4)=1, drop(L2,L3,L4)=0
  ERROR: invalid flow record count 4294967296
  [1]
  $ qrelsim fault 22 count 17459852
  $ qrelioctl getflows -f $F2
  Count retrieved from kernel active(L3,L4)=17459852, active(L2)+inactive(L3,L4)=1, drop(L2,L3,L4)=0
  ERROR: invalid flow record count 17459853
  [1]
  $ qrelsim fault 22 count 2147483647
  $ qrelioctl getflows -f $F2
  Count retrieved from kernel active(L3,L4)=2147483647, active(L2)+inactive(L3,L4)=1, drop(L2,L3,L4)=0
  ERROR: invalid flow record count -2147483648
  [1]
  $ qrelsim journal | grep -c 'buffers 4'
  0
  [1]
  $ qrelsim fault 22 errno 5
  $ qrelioctl getflows -f $F2 2>&1 | sed 's/device [0-9]*/device N/'
  ERROR: ioctl cmd 22 failed on device N: Input/output error

With -t the passes repeat until the command is stopped, each one printed as
it ends; an empty pass waits 2 seconds.  Three passes are read, a line at a
time as each comes (a reader that buffers its input would wait for dozens of
passes), and the reader leaves: the next pass's output ends the command by
SIGPIPE, however fast or slow the machine (the timeout only guards against a
hang).

  $ three() {
  >   local n=0 line
  >   while IFS= read -r line; do
  >     case $line in "Count retrieved"*) n=$((n + 1)); [ $n -le 3 ] || return 0 ;; esac
  >     printf '%s\n' "$line"
  >   done
  > }
  $ timeout 300 qrelioctl getflows -f $F1 -t 1 | three > passes; echo "exit ${PIPESTATUS[0]}"
  exit 141
  $ grep -c '^Count retrieved' passes
  3
  $ grep -c '^ffffffffffffffff Active' passes | xargs test 3 -le && echo "records each time"
  records each time
  $ timeout 300 qrelioctl getflows -f $F2 -t 1 -F 1 | three > passes; echo "exit ${PIPESTATUS[0]}"
  exit 141
  $ head -3 passes
  Count retrieved from kernel active(L3,L4)=0, active(L2)+inactive(L3,L4)=1, drop(L2,L3,L4)=0
  1 Inactive ip 0800 N/A 0 0 0  0.0.0.0 -> 0.0.0.0 0 0 0 0
  Count retrieved from kernel active(L3,L4)=0, active(L2)+inactive(L3,L4)=0, drop(L2,L3,L4)=0
  $ grep -c 'No records found' passes
  2
