getaddrsets lists the address sets of a filter with their members, and their
statistics per set (-s table) or per member (-s entry).

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/rules.json"
  $ F=nic-1002672-eth0-ostrel-sfw.2

  $ qrelioctl getaddrsets -h
  Get addrsets of a filter.
  
  Usage: qrelioctl getaddrsets <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -v<number>  : enable verbose log
      -m <string> : verbose log component name or id
      -a <string> : addrset to get addresses
      -s <table|entry|all|clear> : retrieve addrset stats
      -o          : always use original filter
      -h          : this help message
  $ qrelioctl getaddrsets -a web-servers > out; echo "exit $?"; head -1 out
  ERROR: filter is missing.
  exit 1
  Get addrsets of a filter.

Every set with its members; an empty set is an empty pair of braces, and the
widest IPv6 range prints whole.

  $ qrelioctl getaddrsets -f $F
  addrset web-servers {
  ip 10.0.0.10,
  ip 10.0.0.11,
  ip 10.0.0.0/28,
  }
  addrset v6-hosts {
  ip 2001:db8::1,
  ip 2001:db8:aaaa:bbbb:cccc:dddd:eeee:1-2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff,
  ip 2001:db8:1::/48,
  }
  addrset gateways {
  mac 00:50:56:8a:10:01,
  mac 00:50:56:8a:20:00-00:50:56:8a:20:ff,
  }
  addrset empty-set {
  }
  $ qrelioctl getaddrsets -f $F -a v6-hosts
  addrset v6-hosts {
  ip 2001:db8::1,
  ip 2001:db8:aaaa:bbbb:cccc:dddd:eeee:1-2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff,
  ip 2001:db8:1::/48,
  }
  $ qrelioctl getaddrsets -f $F -a empty-set
  addrset empty-set {
  }

A set the filter does not have is a failure.

  $ qrelioctl getaddrsets -f $F -a nosuch
  ERROR: failed to get size of addrset nosuch: no addrset
  [1]
  $ qrelioctl getaddrsets -f $F -a nosuch -s table
  ERROR: failed to find stats for address set nosuch
  [1]

Statistics per member, under one pair of header lines.

  $ qrelioctl getaddrsets -f $F -s entry
                              addr :    pkt[in][pass]    pkt[in][drop]   pkt[out][pass]   pkt[out][drop] tcp curr  tcp hwm
                                      bytes[in][pass]  bytes[in][drop] bytes[out][pass] bytes[out][drop] uptime
  addrset web-servers {
                      ip 10.0.0.10 :              100                2               90                1        3        9
                                                10000              120             9000               60 3600
                      ip 10.0.0.11 :                0                0                0                0        0        0
                                                    0                0                0                0 0
                    ip 10.0.0.0/28 :                0                0                0                0        0        0
                                                    0                0                0                0 0
  }
  addrset v6-hosts {
                    ip 2001:db8::1 :                0                0                0                0        0        0
                                                    0                0                0                0 0
  ip 2001:db8:aaaa:bbbb:cccc:dddd:eeee:1-2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff :                0                0                0                0        0        0
                                                    0                0                0                0 0
                ip 2001:db8:1::/48 :                0                0                0                0        0        0
                                                    0                0                0                0 0
  }
  addrset gateways {
             mac 00:50:56:8a:10:01 :                0                0                0                0        0        0
                                                    0                0                0                0 0
  mac 00:50:56:8a:20:00-00:50:56:8a:20:ff :                0                0                0                0        0        0
                                                    0                0                0                0 0
  }
  addrset empty-set {
  }

Statistics per set; the value is matched by its beginning.

  $ qrelioctl getaddrsets -f $F -s table > table
  $ cat table
  web-servers:
      in+pass   :              100             10000
      out+pass  :               90              9000
      in+block  :                2               120
      out+block :                1                60
      match     :              193
      nomatch   :                4
      uptime    :             3600
  
  v6-hosts:
      in+pass   :                0                 0
      out+pass  :                0                 0
      in+block  :                0                 0
      out+block :                0                 0
      match     :                0
      nomatch   :                0
      uptime    :                0
  
  gateways:
      in+pass   :                0                 0
      out+pass  :                0                 0
      in+block  :                0                 0
      out+block :                0                 0
      match     :                0
      nomatch   :                0
      uptime    :                0
  
  empty-set:
      in+pass   :                0                 0
      out+pass  :                0                 0
      in+block  :                0                 0
      out+block :                0                 0
      match     :                0
      nomatch   :                0
      uptime    :                0
  
  $ qrelioctl getaddrsets -f $F -s tables | cmp - table
  $ qrelioctl getaddrsets -f $F -s table -a web-servers
  web-servers:
      in+pass   :              100             10000
      out+pass  :               90              9000
      in+block  :                2               120
      out+block :                1                60
      match     :              193
      nomatch   :                4
      uptime    :             3600
  
  addrset web-servers {
  ip 10.0.0.10,
  ip 10.0.0.11,
  ip 10.0.0.0/28,
  }

Clearing goes with the statistics it reads: -s clear alone reads none and
clears nothing; with -s entry the next run reads zeros.

  $ qrelioctl getaddrsets -f $F -a web-servers -s clear
  addrset web-servers {
  ip 10.0.0.10,
  ip 10.0.0.11,
  ip 10.0.0.0/28,
  }
  $ qrelioctl getaddrsets -f $F -a web-servers -s entry -s clear
                              addr :    pkt[in][pass]    pkt[in][drop]   pkt[out][pass]   pkt[out][drop] tcp curr  tcp hwm
                                      bytes[in][pass]  bytes[in][drop] bytes[out][pass] bytes[out][drop] uptime
  addrset web-servers {
                      ip 10.0.0.10 :              100                2               90                1        3        9
                                                10000              120             9000               60 3600
                      ip 10.0.0.11 :                0                0                0                0        0        0
                                                    0                0                0                0 0
                    ip 10.0.0.0/28 :                0                0                0                0        0        0
                                                    0                0                0                0 0
  }
  $ qrelioctl getaddrsets -f $F -a web-servers -s entry
                              addr :    pkt[in][pass]    pkt[in][drop]   pkt[out][pass]   pkt[out][drop] tcp curr  tcp hwm
                                      bytes[in][pass]  bytes[in][drop] bytes[out][pass] bytes[out][drop] uptime
  addrset web-servers {
                      ip 10.0.0.10 :                0                0                0                0        0        0
                                                    0                0                0                0 0
                      ip 10.0.0.11 :                0                0                0                0        0        0
                                                    0                0                0                0 0
                    ip 10.0.0.0/28 :                0                0                0                0        0        0
                                                    0                0                0                0 0
  }

A filter whose address sets are shared reads the host-wide store, unless -o
keeps its own.

  $ qrelioctl getaddrsets -f nic-1002672-eth1-ostrel-sfw.2
  addrset is shared for this filter
  addrset shared-web {
  ip 10.10.0.1,
  ip 10.10.0.2,
  }
  addrset shared-v6 {
  ip 2001:db8:10::1-2001:db8:10::ff,
  }
  $ qrelioctl getaddrsets -f nic-1002672-eth1-ostrel-sfw.2 -o
  addrset local-only {
  ip 10.0.2.1,
  }

No address sets is a failure; without set statistics no record is printed,
each set says it has none.

  $ qrelioctl getaddrsets -f nic-1002911-eth0-ostrel-sfw.2
  No address sets.
  [1]
  $ qrelioctl getaddrsets -f nic-1002911-eth0-tapwalk-agent.4 -s table
  there is no stats in addrset db-clients.

Without the answer whether the filter shares its sets, the sets it would list
might not be the ones in force: every form fails, unless -o asks for the
filter's own.

  $ for args in "" "-a shared-web" "-s table" "-o"; do
  >   qrelsim fault --opcode 39 15 errno 5
  >   qrelioctl getaddrsets -f nic-1002672-eth1-ostrel-sfw.2 $args; echo "exit $?"
  > done
  ERROR: failed to get shared addrset setting: ioctl failed
  exit 1
  ERROR: failed to get shared addrset setting: ioctl failed
  exit 1
  ERROR: failed to get shared addrset setting: ioctl failed
  exit 1
  addrset local-only {
  ip 10.0.2.1,
  }
  exit 0
  $ qrelsim fault --opcode 39 15 cmdstatus 22
  $ qrelioctl getaddrsets -f nic-1002672-eth1-ostrel-sfw.2
  ERROR: failed to get shared addrset setting: kernel unsupported
  [1]

Member statistics that do not match the members: fewer is an error and
prints no member; none says so.

  $ qrelsim fault --opcode 17 15 count 1
  $ qrelioctl getaddrsets -f $F -a web-servers -s entry
  ERROR: different size of addrset web-servers detected
  [1]
  $ qrelsim fault --opcode 17 15 count 0
  $ qrelioctl getaddrsets -f $F -a web-servers -s entry
  there is no stats in addrset web-servers.
  }

A size no request could carry gets no room.

  $ qrelsim fault --opcode 14 15 count 4294967295
  $ qrelioctl getaddrsets -f $F -a web-servers
  ERROR: no memory for addrset web-servers
  [1]
