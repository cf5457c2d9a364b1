setipdiscovery, getdiscoveredips and cleardiscoveredips: the addresses a
filter has learnt by snooping (requests 30, 31 and 33).  Times print in the
local time zone, pinned here.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/flows.json"
  $ export TZ=UTC
  $ F=nic-1002672-eth0-ostrel-sfw.2

  $ qrelioctl getdiscoveredips -h
  Get discovered IPs of a filter.
  
  Usage: qrelioctl getdiscoveredips <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -h          : this help message
  $ qrelioctl setipdiscovery -h
  Set IP discovery related configuration of a filter.
  
  Usage: qrelioctl setipdiscovery <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -d : enable DHCP based discovery
      -a : enable ARP based discovery
      -h          : this help message
  $ qrelioctl cleardiscoveredips -h
  Clear discovered IPs of a filter.
  
  Usage: qrelioctl cleardiscoveredips <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -h          : this help message

Every source text by family: DHCP and ARP for IPv4, DHCP and ND for IPv6,
anything else unknown; a count, then the entries.

  $ qrelioctl getdiscoveredips -f $F -s
  Features Enabled : 0000000D : (DHCP snooping) (DHCPv6 snooping) (ND snooping)
  Number of Adds so far : 7
  Number of Deletes so far : 2
  Last updated time : Fri, 12 Dec 2025 00:40:00
  Entries found for nic-1002672-eth0-ostrel-sfw.2: 6
  \t[1] vlan = 10  mac = 00:50:56:00:00:01  IP = 10.0.0.5 (DHCP snooping) (esc)
  \t[2] vlan = 10  mac = 00:50:56:00:00:02  IP = 10.0.0.6 (ARP snooping) (esc)
  \t[3] vlan = 0  mac = 00:50:56:00:00:03  IP = 10.0.0.7 (Unknown source) (esc)
  \t[4] vlan = 20  mac = 00:50:56:00:00:04  IP = 2001:db8::5 (DHCP snooping) (esc)
  \t[5] vlan = 20  mac = 00:50:56:00:00:05  IP = 2001:db8::6 (ND snooping) (esc)
  \t[6] vlan = 4095  mac = 00:50:56:00:00:06  IP = fe80::1 (Unknown source) (esc)
  $ qrelioctl getdiscoveredips -f $F | head -2
  Entries found for nic-1002672-eth0-ostrel-sfw.2: 6
  \t[1] vlan = 10  mac = 00:50:56:00:00:01  IP = 10.0.0.5 (DHCP snooping) (esc)
  $ qrelsim journal | grep '^qrel 30 '
  qrel 30 length 149 block 149 buffers 0 -> status 0
  qrel 30 length 149 block 149 buffers 156 -> status 0
  qrel 30 length 149 block 149 buffers 0 -> status 0
  qrel 30 length 149 block 149 buffers 156 -> status 0

More entries answered the second time than the room given: no more are
printed than were allocated.

  $ qrelsim fault --opcode 2 30 count 9; qrelioctl getdiscoveredips -f $F | sed -n '1p;7,$p'
  Entries found for nic-1002672-eth0-ostrel-sfw.2: 9
  \t[6] vlan = 4095  mac = 00:50:56:00:00:06  IP = fe80::1 (Unknown source) (esc)

Counts whose sum, or its room, does not fit 32 bits are refused.

  $ qrelsim fault --opcode 4 30 count 4294967295; qrelioctl getdiscoveredips -f $F
  ERROR: invalid IP entry count: 4294967295
  [1]
  $ qrelsim fault --opcode 4 30 count 165191050; qrelioctl getdiscoveredips -f $F
  ERROR: invalid IP entry count: 165191050
  [1]

setipdiscovery: -d and -a set DHCP and ARP snooping, neither sends 0; -h
prints the usage and succeeds, an option it does not take prints it and
fails, sending nothing.

  $ qrelioctl setipdiscovery -f $F; qrelsim received 30 > /dev/null; qrelsim received 31 | sed -n '10,11p'
  0050: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
  0060: 00 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00
  $ qrelioctl getdiscoveredips -f $F -s | head -1
  Features Enabled : 0000000C :  (DHCPv6 snooping) (ND snooping)
  $ qrelioctl setipdiscovery -f $F -d -a; qrelsim received 31 | sed -n '10,11p'
  0050: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
  0060: 00 00 00 00 05 00 00 00 00 00 00 00 00 03 00 00
  $ qrelioctl setipdiscovery -f $F -x > /dev/null; echo "exit $?"
  qrelioctl: invalid option -- 'x'
  exit 1
  $ qrelioctl setipdiscovery -f > /dev/null; echo "exit $?"
  qrelioctl: option requires an argument -- 'f'
  exit 1
  $ qrelsim journal | grep -c '^qrel 31 '
  2
  $ qrelioctl setipdiscovery -d; echo "exit $?"
  ERROR: filter is missing.
  Set IP discovery related configuration of a filter.
  
  Usage: qrelioctl setipdiscovery <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -d : enable DHCP based discovery
      -a : enable ARP based discovery
      -h          : this help message
  exit 1
  $ qrelioctl setipdiscovery -f nic-1002672-eth7-ostrel-sfw.2; echo "exit $?"
  ERROR: failed to find filter in kernel: nic-1002672-eth7-ostrel-sfw.2
  exit 1

cleardiscoveredips empties the filter's table; a filter without entries
sends only the count.

  $ qrelioctl cleardiscoveredips -f $F
  $ qrelsim received 33 | sed -n '11p' | cut -c1-20
  0060: 00 00 00 00 21
  $ qrelsim load "$HOSTS/flows.json"; qrelioctl cleardiscoveredips -f $F
  $ qrelioctl getdiscoveredips -f $F -s
  Features Enabled : 0000000D : (DHCP snooping) (DHCPv6 snooping) (ND snooping)
  Number of Adds so far : 7
  Number of Deletes so far : 8
  Last updated time : Mon, 12 Jan 1970 13:46:40
  Entries found for nic-1002672-eth0-ostrel-sfw.2: 0
  $ qrelsim journal | grep -c '^qrel 30 '
  1
  $ qrelioctl cleardiscoveredips -x > /dev/null; echo "exit $?"
  qrelioctl: invalid option -- 'x'
  exit 1
  $ qrelioctl cleardiscoveredips -f $F -x > /dev/null; echo "exit $?"
  qrelioctl: invalid option -- 'x'
  exit 1
  $ qrelsim journal | grep -c '^qrel 33 '
  1
  $ qrelioctl cleardiscoveredips; echo "exit $?"
  ERROR: filter is missing.
  Clear discovered IPs of a filter.
  
  Usage: qrelioctl cleardiscoveredips <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -h          : this help message
  exit 1
  $ qrelioctl getdiscoveredips; echo "exit $?"
  ERROR: filter is missing.
  Get discovered IPs of a filter.
  
  Usage: qrelioctl getdiscoveredips <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -h          : this help message
  exit 1

The status word is not looked at; a failed request ends the command.

  $ qrelsim fault 31 status 22; qrelioctl setipdiscovery -f $F -a; echo "exit $?"
  exit 0
  $ qrelsim fault 33 errno 1; qrelioctl cleardiscoveredips -f $F
  ERROR: ioctl cmd 33 failed on device 3: Operation not permitted
  [1]
  $ qrelsim fault 30 errno 5; qrelioctl getdiscoveredips -f $F
  ERROR: ioctl cmd 30 failed on device 3: Input/output error
  [1]
