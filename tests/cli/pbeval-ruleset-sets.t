A ruleset evaluated per vNIC (pbeval) beside the vNIC's spoofguard: which
address sets its rules get, which sets it leaves alone, and how long its id
may be.

  $ . "$TESTDIR/lib.sh"
  $ . "$TESTDIR/config-files.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/settings.json"
  $ F=nic-1003001-eth0-ostrel-sfw.2
  $ encode SpoofguardSet spoofguard.txtpb > sg.dat
  $ encode RuleSet ruleset-composites.txtpb > rs.dat

What reached the filter's port since the last look.

  $ journal() {
  >   qrelsim port-journal > all
  >   tail -n +$(( $(cat seen 2>/dev/null || echo 0) + 1 )) all
  >   wc -l < all > seen
  > }

The spoofguard first: its two IPv4 addresses and one IPv6 address go to the
port's set "ip-spoofguard-sfw".

  $ "$PBEVAL" -t spoofguard -c sg.dat -f $F -e
  load: 0 ok
  eval: 0 ok
  $ journal > /dev/null

Rules 1 and 3 name the containers a and bc, rule 2 ab and c: joined
without a separator both lists read "abc", yet only rule 3 shares rule 1's
set.  A composite holds its members' addresses member by member (a's
10.0.0.9 before bc's 10.0.0.2).  The sets of an earlier configuration ("allowed", "empty-set") are
destroyed, the spoofguard's is not: it still lists its addresses.

  $ "$PBEVAL" -t ruleset -c rs.dat -f $F -e
  load: 0 ok
  eval: 0 ok
  $ journal
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 39 -> status 0
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 1 -> status 0
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 18 -> status 0
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 19 -> status 0
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 12 "src1" -> status 0
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 12 "src2" -> status 0
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 3 "rs-comp_L2" -> status 0
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 3 "rs-comp" -> status 0
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 3 -> status 0
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 13 "allowed" -> status 0
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 13 "empty-set" -> status 0
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 32 -> status 0
  $ qrelioctl getrules -f $F
  ruleset rs-comp_L2 {
  }
  
  ruleset rs-comp {
    # Filter rules
    rule 1 at 1 in protocol any from addrset src1 to any drop;
    rule 2 at 2 in protocol any from addrset src2 to any accept;
    rule 3 at 3 out protocol any from addrset src1 to any drop;
  }
  
  $ qrelioctl getaddrsets -f $F
  addrset ip-spoofguard-sfw {
  ip 10.20.0.5,
  ip 10.20.0.9,
  ip 2001:db8:20::5,
  }
  addrset src1 {
  ip 10.0.0.9,
  ip 10.0.0.2,
  }
  addrset src2 {
  ip 10.0.0.3,
  ip 10.0.0.4,
  }
  $ qrelioctl getspoofguard -f $F
  Spoofguard Enabled.
  IPSet        : ip-spoofguard-sfw {
  ip 10.20.0.5,
  ip 10.20.0.9,
  ip 2001:db8:20::5,
  }
  MAC Address  : 00:50:56:20:00:05

A 62-character id deploys: its layer-2 name, "<id>_L2" cut to the kernel's
63 characters, ends in "_".  At 63 characters the cut name would be the
layer-3 name itself: refused with 31 before anything is sent.

  $ id62=$(printf 'r%.0s' $(seq 62))
  $ sed "s/rs-comp/$id62/" "$TESTDIR/config/ruleset-composites.txtpb" > long.txtpb
  $ protoc --proto_path="$QREL_SOURCE_DIR" --encode=tarn.RuleSet "$QREL_SOURCE_DIR/lib/qrelfwlib/tarn.proto" < long.txtpb > long.dat
  $ journal > /dev/null
  $ "$PBEVAL" -t ruleset -c long.dat -f $F -e
  load: 0 ok
  eval: 0 ok
  $ journal | grep 'opcode [37] '
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 3 "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr_" -> status 0
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 3 "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr" -> status 0
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 3 -> status 0
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 7 "rs-comp" -> status 0
  5a 2e 9c 10 7b 3d 4e 8f-a1 c2 3d 4e 5f 60 71 82.0 opcode 7 "rs-comp_L2" -> status 0
  $ sed "s/rs-comp/${id62}r/" "$TESTDIR/config/ruleset-composites.txtpb" > long.txtpb
  $ protoc --proto_path="$QREL_SOURCE_DIR" --encode=tarn.RuleSet "$QREL_SOURCE_DIR/lib/qrelfwlib/tarn.proto" < long.txtpb > long.dat
  $ "$PBEVAL" -t ruleset -c long.dat -f $F -e
  load: 0 ok
  eval: 31 name too long
  [1]
  $ journal
