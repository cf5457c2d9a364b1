getspoofguard prints a filter's spoofguard entry: whether it is enabled, its
addresses or the address set it refers to, and the MAC address; -s prints the
entry's counters instead.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/settings.json"
  $ F=nic-1003001-eth0-ostrel-sfw.2

  $ qrelioctl getspoofguard -h
  Get spoofguard setting of a filter.
  
  Usage: qrelioctl getspoofguard <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -v<number>  : enable verbose log
      -m <string> : verbose log component name or id
      -s          : print statistics
      -h          : this help message
  $ qrelioctl getspoofguard > out; echo "exit $?"; head -1 out
  ERROR: filter is missing.
  exit 1
  Get spoofguard setting of a filter.
  $ qrelioctl getspoofguard -f $F -x > out; echo "exit $?"; head -1 out
  qrelioctl: invalid option -- 'x'
  exit 1
  Get spoofguard setting of a filter.

IPv4 and IPv6 addresses, then the MAC address.

  $ qrelioctl getspoofguard -f $F
  Spoofguard Enabled.
  IPv4 Address : 10.20.0.5
  IPv6 Address : 2001:db8:20::5
  MAC Address  : 00:50:56:20:00:05
  $ qrelioctl getspoofguard -f $F --verbose=2 -v -m all | head -2
  verbose level : 3
  portsift agent: ostrel-sfw
  $ qrelioctl getfwspoofguard --filter $F
  Spoofguard Enabled.
  IPv4 Address : 10.20.0.5
  IPv6 Address : 2001:db8:20::5
  MAC Address  : 00:50:56:20:00:05

An enabled entry that refers to an address set shows the set's members; a
disabled one only names it.

  $ qrelioctl getspoofguard -f nic-1003001-eth1-ostrel-sfw.2
  Spoofguard Enabled.
  IPSet        : vm-ips {
  ip 10.20.0.6,
  ip 10.20.0.7,
  }
  MAC Address  : 00:50:56:20:00:06
  $ qrelioctl getspoofguard -f nic-1003001-eth2-ostrel-sfw.2
  Spoofguard Disabled.
  IPSet        : vm-ips
  MAC Address  : 00:50:56:20:00:07

The counters, printed by the library.

  $ qrelioctl getspoofguard -f $F -s
  l2 drop count     : 1
  l3 drop count     : 3
  invalid arp count : 2
  unknown arp count : 4
  bad MAC arp count : 5
  bad IP arp count  : 6
  good arp count    : 70
  $ qrelioctl getspoofguard --stat --filter $F
  l2 drop count     : 1
  l3 drop count     : 3
  invalid arp count : 2
  unknown arp count : 4
  bad MAC arp count : 5
  bad IP arp count  : 6
  good arp count    : 70

More addresses than an entry can hold are refused, not read past.

  $ qrelsim fault 15 count 257
  $ qrelioctl getspoofguard -f $F; echo "exit $?"
  ERROR: unable to get Spoofguard information: input buffer too small.
  exit 1
