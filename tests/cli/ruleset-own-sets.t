A ruleset whose containers are named like its rules' own sets: rule 1's
composite of a and b ("src1") and rule 2's local set of two addresses
("rsrc2").  Each container holds what the rule's set holds, as earlier
builds loaded such files, and the rules 3 and 8 name them.  The container
keeps its name and the rule's set is sent under one of its own, so that an
update of either reaches only the rules written for it.

  $ . "$TESTDIR/lib.sh"
  $ . "$TESTDIR/config-files.sh"
  $ sim_start "$HOSTS/evalvnic.json"
  $ F=nic-1004002-eth0-ostrel-sfw.2
  $ encode RuleSet ruleset-namesakes.txtpb > rs.dat
  $ containers() {
  >   protoc --proto_path="$QREL_SOURCE_DIR" --encode=tarn.ContainerSet \
  >     "$QREL_SOURCE_DIR/lib/qrelfwlib/tarn.proto"
  > }
  $ syslog_take > /dev/null

  $ "$PBEVAL" -t ruleset -c rs.dat -f $F -e
  load: 0 ok
  eval: 0 ok
  $ syslog_take | grep named
  [WARN] container src1 is named like a rule's composite set, which is sent as src1.1
  [WARN] container rsrc2 is named like a rule's local set, which is sent as rsrc2.1
  $ qrelioctl getrules -f $F
  ruleset rs-own_L2 {
    # Filter rules
    rule 5 at 1 in ethertype any from addrset src5 to any accept;
  }
  
  ruleset rs-own {
    # Filter rules
    rule 1 at 1 in protocol any from addrset src1.1 to any accept;
    rule 2 at 2 in protocol any from addrset rsrc2.1 to any accept;
    rule 3 at 3 in protocol any from addrset src1 to any drop;
    rule 8 at 4 in protocol any from addrset rsrc2 to any drop;
  }
  
  $ qrelioctl getaddrsets -f $F
  addrset rsrc2 {
  ip 10.0.0.5,
  ip 10.0.0.6,
  }
  addrset rsrc2.1 {
  ip 10.0.0.5,
  ip 10.0.0.6,
  }
  addrset src1 {
  ip 10.0.0.1,
  ip 10.0.0.2,
  }
  addrset src1.1 {
  ip 10.0.0.1,
  ip 10.0.0.2,
  }
  addrset src5 {
  mac 00:50:56:00:00:01,
  mac 00:50:56:00:00:02,
  }

An update of the container src1 reaches rule 3 alone, and so does a
restart from the files it saved.

  $ echo 'action: REPLACE id: "u" container { type: IPSET action: UPDATE id: "src1"
  >   generationNumber: 2 address: "10.8.8.8" }' | containers > src1.dat
  $ "$PBEVAL" -t ruleset -c rs.dat --update src1.dat -f $F -e --end-update --save
  load: 0 ok
  update: 0 ok
  eval: 0 ok
  end-update: 0 ok
  save: 0 ok
  $ qrelioctl getaddrsets -f $F > running
  $ cat running
  addrset rsrc2 {
  ip 10.0.0.5,
  ip 10.0.0.6,
  }
  addrset rsrc2.1 {
  ip 10.0.0.5,
  ip 10.0.0.6,
  }
  addrset src1 {
  ip 10.8.8.8,
  }
  addrset src1.1 {
  ip 10.0.0.1,
  ip 10.0.0.2,
  }
  addrset src5 {
  mac 00:50:56:00:00:01,
  mac 00:50:56:00:00:02,
  }
  $ sim_load "$HOSTS/evalvnic.json"
  $ "$PBEVAL" -t ruleset -c rs.dat -f $F -e
  load: 0 ok
  eval: 0 ok
  $ qrelioctl getaddrsets -f $F | diff running -

An update naming a rule's own set, under the name it is sent as or, for a
layer-2 composite of MAC sets, as an IP container, is refused with 16
before anything changes or is sent.

  $ echo 'action: REPLACE id: "u" container { type: IPSET action: REPLACE id: "b"
  >   generationNumber: 3 address: "10.0.0.3" } container { type: IPSET action: REPLACE
  >   id: "src1.1" generationNumber: 3 address: "10.9.9.9" }' | containers > own.dat
  $ echo 'action: REPLACE id: "u" container { type: IPSET action: REPLACE id: "src5"
  >   generationNumber: 3 address: "10.9.9.9" }' | containers > l2.dat
  $ sim_load "$HOSTS/evalvnic.json"
  $ "$PBEVAL" -t ruleset -c rs.dat --update own.dat --update l2.dat --save
  load: 0 ok
  update: 16 parsing error
  update: 16 parsing error
  save: 0 ok
  [1]
  $ qrelsim port-journal
  $ syslog_take | grep 'update addrset'
  [ERROR] update addrset error 16: container src1.1 is defined twice with other addresses
  [ERROR] update addrset error 16: container src5 is defined twice with other types: mac and ip
  $ decode ContainerSet rs.dat_update
  action: REPLACE
  id: "UpdatedAddrSets"
  container {
    type: IPSET
    action: REPLACE
    id: "src1"
    generationNumber: 0
    address: "10.8.8.8"
  }

The companion an earlier build could leave beside the file, holding an IP
container under the name of the layer-2 composite: that container is left
out, the rest loads.

  $ echo 'action: REPLACE id: "UpdatedAddrSets" container { type: IPSET action: REPLACE
  >   id: "src5" generationNumber: 0 address: "10.9.9.9" } container { type: IPSET
  >   action: REPLACE id: "b" generationNumber: 0 address: "10.0.0.3" }' | containers > rs.dat_update
  $ qrelioctl loadruleset -f rs.dat -d | sed -n '/^Composite Container Map/,$p'
  Composite Container Map Size: 2
  composite container src1.1 {
    layer3 rule 1, id src1.1, comp id src1.1
    include containers {a, b}
    set string hash 0x6b79a0f2fbb3a8df, string ab
  }
  composite container src5 {
    layer2 rule 5, id src5, comp id src5
    include containers {m, n}
    set string hash 0x72be8e9398715314, string mn
  }
  New IP Container Count: 1
  new ip containers {
      b}
  New MAC Container Count: 0
  New Tag Count: 0
  New Hostset Count: 0
  $ syslog_take | grep 'updated containers'
  [ERROR] failed to load updated containers 16: container src5 is defined twice with other types: mac and ip

A container named like a rule's set with other addresses is refused, as
before, by loadruleset too.

  $ sed 's/address: "10.0.0.5" address: "10.0.0.6"/address: "10.0.0.5"/' \
  >   "$TESTDIR/config/ruleset-namesakes.txtpb" > other.txtpb
  $ protoc --proto_path="$QREL_SOURCE_DIR" --encode=tarn.RuleSet \
  >   "$QREL_SOURCE_DIR/lib/qrelfwlib/tarn.proto" < other.txtpb > other.dat
  $ qrelioctl loadruleset -f other.dat
  Loading ruleset file: other.dat
  ERROR: failed to load ruleset file: parsing error
  [1]
  $ syslog_take | grep 'prepare ruleset'
  [ERROR] prepare ruleset error 16: container rsrc2 is defined twice with other addresses
