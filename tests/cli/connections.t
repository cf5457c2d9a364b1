clrconnection drops every connection of a filter; setattr attaches attributes
to one connection.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/settings.json"
  $ F=nic-1003001-eth0-ostrel-sfw.2

  $ qrelioctl clrconnection -f $F
  Cleared connection count : 3
  $ qrelioctl clrconnection -f $F -v 2
  verbose level : 2
  portsift name : nic-1003001-eth0-ostrel-sfw.2
  Cleared connection count : 0
  $ qrelioctl clrconnection -f $F -v > out; echo "exit $?"; head -1 out
  qrelioctl: option requires an argument -- 'v'
  exit 1
  Clear all active connections of a filter.
  $ qrelioctl clrconnection > out; echo "exit $?"; head -1 out
  ERROR: filter is missing.
  exit 1
  Clear all active connections of a filter.

setattr sends the connection (ports in network order, byte 36 the family and
direction, byte 39 the protocol) and the attributes: the number, the fixed
text "STRING2" that every request has always carried, then the -o text.

  $ attrs() { qrelsim show | jq -c '.firewalls[] | select(.filter == "'$F'") | .lastAttributes'; }
  $ qrelioctl setattr -f $F -S 10.20.0.5 -D 10.20.9.10 -s 51514 -d 443 -t 4294967295 -o web-tier
  $ attrs | jq -c .connection
  {"flags":2,"from":"ip 10.20.0.5","fromPort":51514,"protocol":6,"to":"ip 10.20.9.10","toPort":443}
  $ attrs | jq -c '.attributes[]'
  {"id":4,"type":2,"values":["web-tier"]}
  {"id":4,"type":2,"values":["STRING2"]}
  {"id":4,"type":1,"values":[{"op":1,"value":4294967295}]}
  $ qrelioctl setattr -f $F -S 2001:db8:20::5 -D 2001:db8:20::53 -s 5353 -d 53 -p udp -i OUT
  $ attrs | jq -c .connection
  {"flags":5,"from":"ip 2001:db8:20::5","fromPort":5353,"protocol":17,"to":"ip 2001:db8:20::53","toPort":53}
  $ attrs | jq -c '.attributes[]'
  {"id":4,"type":2,"values":["STRING2"]}
  $ qrelioctl setattr -f $F -S 10.20.0.5 -D 10.20.9.10 -v
  verbose level : 1
  portsift agent: ostrel-sfw
  portsift vm uuid: 5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82
  $ qrelioctl setattr --filter $F --srcip 10.20.0.5 --dstip 10.20.9.10 --intval=-1
  $ attrs | jq -c '.attributes[]'
  {"id":4,"type":2,"values":["STRING2"]}
  {"id":4,"type":1,"values":[{"op":1,"value":4294967295}]}

Refusals, none of which sends anything.

  $ sim_journal > before
  $ qrelioctl setattr -f $F -S 10.20.0.5 > out; echo "exit $?"; head -1 out
  ERROR: SRC or DST Addr is missing
  exit 1
  Set connection attribute setting for a filter.
  $ qrelioctl setattr -S 10.20.0.5 -D 10.20.9.10 > out; echo "exit $?"; head -1 out
  ERROR: filter is missing
  exit 1
  Set connection attribute setting for a filter.
  $ qrelioctl setattr -f $F -S 10.20.0.5 -D 10.20.9.10 -i in > out; echo "exit $?"; head -1 out
  ERROR: Invalid Dir Specified
  exit 1
  Set connection attribute setting for a filter.
  $ qrelioctl setattr -f $F -S 10.20.0.5 -D 10.20.9.10 -p icmp > out; echo "exit $?"; head -1 out
  ERROR: Invalid Protocol Specified
  exit 1
  Set connection attribute setting for a filter.
  $ qrelioctl setattr -f $F -S 10.20.0.5 -D 10.20.9.10 -p nosuch > out; echo "exit $?"; head -1 out
  ERROR: Invalid Protocol Name Specified
  exit 1
  Set connection attribute setting for a filter.
  $ qrelioctl setattr -f $F -S 10.20.0.5 -D 10.20.9.10 -s 65536 > out; echo "exit $?"; head -1 out
  ERROR: Invalid Sport Specified
  exit 1
  Set connection attribute setting for a filter.
  $ qrelioctl setattr -f $F -S 10.20.0.5 -D 10.20.9.10 -d 4x > out; echo "exit $?"; head -1 out
  ERROR: Invalid Dport Specified
  exit 1
  Set connection attribute setting for a filter.
  $ qrelioctl setattr -f $F -S 10.20.0.5 -D 10.20.9.10 -t abc > out; echo "exit $?"; head -1 out
  exit 1
  Set connection attribute setting for a filter.
  $ qrelioctl setattr -f $F -S 10.20.0.5 -D 10.20.9.10 -t 4294967296 > out; echo "exit $?"; head -1 out
  exit 1
  Set connection attribute setting for a filter.
  $ qrelioctl setattr -f $F -S 2001:db8:20::5 -D 10.20.9.10 > out; echo "exit $?"; head -1 out
  ERROR: Invalid SRC/DST Address
  exit 1
  Set connection attribute setting for a filter.
  $ sim_journal | diff before - | grep -c "qrel 15" || true
  0

A text the library does not take fails the request; the handle made for it is
still released.

  $ qrelioctl setattr -f $F -S 10.20.0.5 -D 10.20.9.10 -o $(printf 'x%.0s' $(seq 128)); echo "exit $?"
  ERROR: Failed to AddConnAttr for filter nic-1003001-eth0-ostrel-sfw.2.
  exit 1
  $ qrelioctl setattr -f $F -S 10.20.0.5 -D 10.20.9.10 -o $(printf 'x%.0s' $(seq 127)) && attrs | jq -c '.attributes[0].values[0] | length'
  127
