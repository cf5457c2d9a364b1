The per-filter settings and counters: kernel-interface statistics and flags,
TCP strict mode, state timeouts, and the kernel module's own log level.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/settings.json"
  $ F=nic-1003001-eth0-ostrel-sfw.2

getfilterstat prints the kernel-interface counters; without -f it says so and
prints no usage.

  $ qrelioctl getfilterstat -f $F
  packets[v4][ in][ pass]: 100
  packets[v4][ in][other]: 2
  packets[v4][out][ pass]: 90
  packets[v4][out][other]: 1
  packets[v6][ in][ pass]: 10
  packets[v6][ in][other]: 0
  packets[v6][out][ pass]: 9
  packets[v6][out][other]: 0
  bytes  [v4][ in][other]  : 120
  bytes  [v4][ in][ pass]  : 6000
  bytes  [v4][out][other]  : 60
  bytes  [v4][out][ pass]  : 5400
  bytes  [v6][ in][other]  : 0
  bytes  [v6][ in][ pass]  : 800
  bytes  [v6][out][other]  : 0
  bytes  [v6][out][ pass]  : 700
  sessions: 3
  $ qrelioctl getfilterstat; echo "exit $?"
  ERROR: filter is missing.
  exit 1
  $ qrelioctl getfilterstat -h
  Get traffic statistics of a filter.
  
  Usage: qrelioctl getfilterstat <options>
      -v <number> : verbose level of output
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -h          : this help message

getkifflags prints the flags word and the named flags, stopping at the first
empty name and at 32 names.  With a verbose level its level line comes twice.

  $ qrelioctl getkifflags -f $F
  kif flags: (0x7)
      ipv6-enabled                             1
      stateless-arp                            0
      tcp-window-check                         1
  $ qrelioctl getkifflags -f nic-1003001-eth2-ostrel-sfw.2
  kif flags: (0xffffffff)
      flag-00                                  0
      flag-01                                  1
      flag-02                                  0
      flag-03                                  1
      flag-04                                  0
      flag-05                                  1
      flag-06                                  0
      flag-07                                  1
      flag-08                                  0
      flag-09                                  1
      flag-10                                  0
      flag-11                                  1
      flag-12                                  0
      flag-13                                  1
      flag-14                                  0
      flag-15                                  1
      flag-16                                  0
      flag-17                                  1
      flag-18                                  0
      flag-19                                  1
      flag-20                                  0
      flag-21                                  1
      flag-22                                  0
      flag-23                                  1
      flag-24                                  0
      flag-25                                  1
      flag-26                                  0
      flag-27                                  1
      flag-28                                  0
      flag-29                                  1
      flag-30                                  0
      flag-31                                  1
  $ qrelioctl getkifflags -f $F -v2 -m all
  verbose level : 2
  portsift agent: ostrel-sfw
  verbose level : 2
  kif flags: (0x7)
      ipv6-enabled                             1
      stateless-arp                            0
      tcp-window-check                         1
  $ qrelioctl getkifflags > out; echo "exit $?"; head -1 out
  ERROR: filter is missing
  exit 1
  Get kif flag settings for a filter.

settcpstrict: -s turns strict checking on, -r off, the last of them wins, and
neither turns it off.

  $ qrelioctl gettcpstrict -f $F
  tcp strict: disabled
  $ qrelioctl settcpstrict -f $F -s; qrelioctl gettcpstrict -f $F
  tcp strict: enabled
  $ qrelioctl settcpstrict -f $F -r; qrelioctl gettcpstrict -f $F
  tcp strict: disabled
  $ qrelioctl settcpstrict -f $F -r -s; qrelioctl gettcpstrict -f $F
  tcp strict: enabled
  $ qrelioctl settcpstrict --filter $F --strict --relax; qrelioctl gettcpstrict -f $F
  tcp strict: disabled
  $ qrelioctl settcpstrict -f $F -s; qrelioctl settcpstrict -f $F; qrelioctl gettcpstrict -f $F
  tcp strict: disabled
  $ qrelioctl gettcpstrict -f $F --verbose
  verbose level : 1
  portsift agent: ostrel-sfw
  verbose level : 1
  tcp strict: disabled
  $ qrelioctl settcpstrict -s > out; echo "exit $?"; head -1 out
  ERROR: filter is missing
  exit 1
  Set TCP strict flag setting for a filter.
  $ qrelioctl gettcpstrict > out; echo "exit $?"; head -1 out
  ERROR: filter is missing
  exit 1
  Get current TCP strict flag setting of a filter.

gettimeout prints every timeout, or those named; timeouts the kernel does not
report are left out.  An unknown name is refused.

  $ qrelioctl gettimeout -f $F
  Connection Timeouts:
     dfw.tcp.first_packet  : 120
     dfw.tcp.opening       : 30
     dfw.tcp.established   : 43200
     dfw.tcp.closing       : 120
     dfw.tcp.fin_wait      : 45
     dfw.tcp.closed        : 20
     dfw.udp.first_packet  : 60
     dfw.udp.single        : 30
     dfw.udp.multiple      : 60
     dfw.icmp.first_packet : 20
     dfw.icmp.error_reply  : 10
     dfw.other.first_packet: 60
     dfw.other.single      : 30
     dfw.other.multiple    : 60
     dfw.ip.frag           : 30
     dfw.interval          : 10
     dfw.src_node          : 0
     dfw.ts_diff           : 15
  $ qrelioctl gettimeout -f $F -t dfw.tcp.established -t DFW.UDP.SINGLE
  Connection Timeouts:
     dfw.tcp.established   : 43200
     dfw.udp.single        : 30
  $ qrelioctl gettimeout -f $F -t dfw.tcp.nosuch; echo "exit $?"
  ERROR: invalid timeout name: dfw.tcp.nosuch
  exit 1
  $ qrelioctl gettimeout -f $F -v -t dfw.ip.frag
  verbose level : 1
  portsift agent: ostrel-sfw
  verbose level : 1
  Connection Timeouts:
     dfw.ip.frag           : 30
  $ qrelioctl gettimeout -t dfw.ip.frag > out; echo "exit $?"; head -1 out
  ERROR: filter is missing
  exit 1
  Get connection timeout setting for a filter.

settimeout takes name=value or "name value"; a later value for the same name
wins.  Negative, missing and unparsable values and unknown names are refused
before anything is sent.

  $ qrelioctl settimeout -f $F -t dfw.tcp.established=3600 -t "dfw.udp.single 90" -t dfw.udp.single=45
  $ qrelioctl gettimeout -f $F -t dfw.tcp.established -t dfw.udp.single -t dfw.tcp.opening
  Connection Timeouts:
     dfw.tcp.opening       : 30
     dfw.tcp.established   : 3600
     dfw.udp.single        : 45
  $ qrelioctl settimeout -f $F -t dfw.tcp.opening=-1; echo "exit $?"
  ERROR: invalid timeout value: -1
  exit 1
  $ qrelioctl settimeout -f $F -t dfw.tcp.opening; echo "exit $?"
  ERROR: cannot find timeout value in dfw.tcp.opening
  exit 1
  $ qrelioctl settimeout -f $F -t dfw.tcp.opening=; echo "exit $?"
  ERROR: cannot find timeout value in dfw.tcp.opening=
  exit 1
  $ qrelioctl settimeout -f $F -t dfw.tcp.opening=30s; echo "exit $?"
  ERROR: invalid timeout value: 30s
  exit 1
  $ qrelioctl settimeout -f $F -t =30; echo "exit $?"
  ERROR: invalid timeout name 30
  exit 1
  $ qrelioctl settimeout -f $F -t " = "; echo "exit $?"
  ERROR: cannot find timeout name in  = 
  exit 1
  $ qrelioctl settimeout -f $F -t dfw.nosuch=30; echo "exit $?"
  ERROR: invalid timeout name dfw.nosuch
  exit 1
  $ qrelioctl gettimeout -f $F -t dfw.tcp.opening
  Connection Timeouts:
     dfw.tcp.opening       : 30
  $ qrelioctl settimeout -t dfw.tcp.opening=30 > out; echo "exit $?"; head -1 out
  ERROR: filter is missing
  exit 1
  Set connection timeout setting for a filter.

setverbose sets the module's own log level of the data path (dp) or the
control path (cp), any case; the library refuses a level above 15.

  $ qrelioctl setverbose -c dp -v 3; echo "exit $?"
  exit 0
  $ qrelioctl setverbose -c CP -v 15 -f $F; echo "exit $?"
  exit 0
  $ qrelsim show | jq -c .kernelLogLevels
  {"cp":15,"dp":3}
  $ qrelioctl setverbose -c xp -v 3 > out; echo "exit $?"; head -1 out
  exit 1
  Set log level.
  $ qrelioctl setverbose -c dp -v 16; echo "exit $?"
  ERROR: failed to set verbose log: not supported
  exit 1
  $ qrelioctl setverbose -c dp -v 3x > out; echo "exit $?"; head -1 out
  exit 1
  Set log level.
  $ qrelioctl setverbose -c dp -v "" > out; echo "exit $?"; head -1 out
  exit 1
  Set log level.
  $ qrelsim show | jq -c .kernelLogLevels
  {"cp":15,"dp":3}
