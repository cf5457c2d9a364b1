A ruleset evaluated per vNIC (pbeval, driving the library as the daemon
does): each vNIC gets "<id>_L2" and "<id>" with exactly the rules applied to
it, in message order, under the root, with the address sets they name;
rulesets and sets of an earlier configuration are gone.  A last default drop
rule turns TCP strict on.

  $ . "$TESTDIR/lib.sh"
  $ . "$TESTDIR/config-files.sh"
  $ sim_start "$HOSTS/evalvnic.json"
  $ encode RuleSet ruleset-vnics.txtpb > rs.dat
  $ A=nic-1004001-eth0-ostrel-sfw.2
  $ A2=nic-1004001-eth1-ostrel-sfw.2
  $ B=nic-1004002-eth0-ostrel-sfw.2

The roots, rulesets and address sets of a filter, and the shared store.

  $ kernel() {
  >   qrelsim show | jq -c '.firewalls[] | select(.filter == "'$1'")
  >     | {root, rulesets: [.rulesets[].name], sets: [.addrSets[].name], tcpStrict}'
  > }
  $ shared() { qrelsim show | jq -c '[.sharedAddrSets[].name]'; }
  $ kernel $A
  {"root":{"layer2":"rs-old_L2","layer3":"rs-old"},"rulesets":["rs-old","rs-old_L2"],"sets":["old-set"],"tcpStrict":false}
  $ shared
  ["stale-shared"]

  $ "$PBEVAL" -t ruleset -c rs.dat -f $A -H host-1 -e
  load: 0 ok
  eval: 0 ok

The questions (shared sets, the kernel's rulesets and sets) come first; then
the sets, both rulesets, the root (an unnamed ruleset of jump rules), the
earlier rulesets and sets destroyed, TCP strict.

  $ qrelsim port-journal
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 39 -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 1 -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 2 -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 18 -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 19 -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 12 "macs" -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 12 "pool" -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 12 "rsrc30" -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 12 "src21" -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 3 "rs-9_L2" -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 3 "rs-9" -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 3 -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 7 "rs-old" -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 7 "rs-old_L2" -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 13 "old-set" -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 32 -> status 0
  $ qrelioctl getrules -f $A
  ruleset rs-9_L2 {
    # Filter rules
    rule 10 at 1 in ethertype any from addrset macs to any accept;
  }
  
  ruleset rs-9 {
    # Filter rules
    rule 21 at 1 in protocol any from addrset src21 to any accept;
    rule 22 at 2 out protocol any from addrset src21 to any accept;
    rule 30 at 3 in protocol any from addrset rsrc30 to any accept;
    rule 50 at 4 in protocol any from any to any accept;
    rule 99 at 5 in protocol any from any to any drop;
    # SNAT rules
    rule 60 at 6 out protocol any from ip 10.0.0.0/8 to any snat addrset pool;
  }
  
  $ qrelioctl getaddrsets -f $A
  addrset macs {
  mac 00:50:56:aa:00:01,
  mac 00:50:56:bb:00:00/ff:ff:ff:00:00:00,
  }
  addrset pool {
  ip 172.16.0.1,
  }
  addrset rsrc30 {
  ip 10.5.0.1,
  ip 10.5.0.2,
  }
  addrset src21 {
  ip 10.1.0.0/16,
  ip 10.0.0.1,
  ip 10.0.0.2,
  }
  $ qrelioctl gettcpstrict -f $A
  tcp strict: enabled
  $ kernel $A
  {"root":{"layer2":"rs-9_L2","layer3":"rs-9"},"rulesets":["rs-9_L2","rs-9"],"sets":["macs","pool","rsrc30","src21"],"tcpStrict":true}
  $ "$PBEVAL" -t ruleset -c rs.dat -f $B -H host-2 -e
  load: 0 ok
  eval: 0 ok
  $ qrelioctl getrules -f $B
  ruleset rs-9_L2 {
    # Filter rules
    rule 10 at 1 in ethertype any from addrset macs to any accept;
  }
  
  ruleset rs-9 {
    # Filter rules
    rule 21 at 1 in protocol any from addrset src21 to any accept;
    rule 22 at 2 out protocol any from addrset src21 to any accept;
    rule 40 at 3 in protocol any from any to addrset web reject;
    rule 99 at 4 in protocol any from any to any drop;
    # SNAT rules
    rule 60 at 5 out protocol any from ip 10.0.0.0/8 to any snat addrset pool;
  }
  
  $ qrelioctl getaddrsets -f $B
  addrset macs {
  mac 00:50:56:aa:00:01,
  mac 00:50:56:bb:00:00/ff:ff:ff:00:00:00,
  }
  addrset pool {
  ip 172.16.0.1,
  }
  addrset src21 {
  ip 10.1.0.0/16,
  ip 10.0.0.1,
  ip 10.0.0.2,
  }
  addrset web {
  ip 10.0.0.1,
  ip 10.0.0.2,
  }
  $ kernel $B
  {"root":{"layer2":"rs-9_L2","layer3":"rs-9"},"rulesets":["rs-9_L2","rs-9"],"sets":["macs","pool","src21","web"],"tcpStrict":true}

A second run gives the same state.

  $ qrelioctl getrules -f $A > first
  $ qrelsim show > state-before
  $ "$PBEVAL" -t ruleset -c rs.dat -f $A -H host-1 -e
  load: 0 ok
  eval: 0 ok
  $ qrelioctl getrules -f $A | diff first -
  $ qrelsim show | diff state-before -

No layer-2 rule: "<id>_L2" with no rules is still the layer-2 root.

  $ encode RuleSet ruleset-no-l2.txtpb > no-l2.dat
  $ "$PBEVAL" -t ruleset -c no-l2.dat -f $B -e
  load: 0 ok
  eval: 0 ok
  $ qrelioctl getrules -f $B | head -3
  ruleset rs-10_L2 {
  }
  
  $ kernel $B
  {"root":{"layer2":"rs-10_L2","layer3":"rs-10"},"rulesets":["rs-10_L2","rs-10"],"sets":[],"tcpStrict":false}

Shared address sets on: the vNIC gets its rulesets and no set; host-wide the
sets go to the shared store, and the post-evaluation drops the ones no rule
names.

  $ "$PBEVAL" -t ruleset -c rs.dat -f $A2 -e
  load: 0 ok
  eval: 0 ok
  $ kernel $A2
  {"root":{"layer2":"rs-9_L2","layer3":"rs-9"},"rulesets":["rs-9_L2","rs-9"],"sets":[],"tcpStrict":true}
  $ "$PBEVAL" -t ruleset -c rs.dat --host-wide
  load: 0 ok
  eval host-wide: 0 ok
  $ shared
  ["stale-shared","macs","pool","rsrc30","src21","web"]
  $ "$PBEVAL" -t ruleset -c rs.dat --post
  load: 0 ok
  posteval: 0 ok
  $ shared
  ["macs","pool","rsrc30","src21","web"]

An update of one IP and one MAC container: host-wide it sends them and the
composite holding the IP one, nothing else.

  $ encode ContainerSet ruleset-update.txtpb > update.dat
  $ sim_load "$HOSTS/evalvnic.json"
  $ "$PBEVAL" -t ruleset -c rs.dat --update update.dat --host-wide
  load: 0 ok
  update: 0 ok
  eval host-wide: 0 ok
  $ qrelsim port-journal
  ff ff ff ff ff ff ff ff-ff ff ff ff ff ff ff ff.16777215 opcode 12 "db" -> status 0
  ff ff ff ff ff ff ff ff-ff ff ff ff ff ff ff ff.16777215 opcode 12 "src21" -> status 0
  ff ff ff ff ff ff ff ff-ff ff ff ff ff ff ff ff.16777215 opcode 12 "macs" -> status 0
  $ shared
  ["stale-shared","db","src21","macs"]

For a vNIC without optimisation the same three sets are sent to its port
(after the question whether it shares sets); with an optimisation on, its
whole ruleset is built again.  The update ends once.

  $ sim_load "$HOSTS/evalvnic.json"
  $ "$PBEVAL" -t ruleset -c rs.dat --modify 1:0 --update update.dat -f $B -e --end-update --end-update
  load: 0 ok
  modify: 0 ok
  update: 0 ok
  eval: 0 ok
  end-update: 0 ok
  end-update: 5 unknown error
  [1]
  $ qrelsim port-journal
  7c 4a 1e 32 9d 5f 4a 01-83 e4 5f 60 71 82 93 a4.0 opcode 39 -> status 0
  7c 4a 1e 32 9d 5f 4a 01-83 e4 5f 60 71 82 93 a4.0 opcode 12 "db" -> status 0
  7c 4a 1e 32 9d 5f 4a 01-83 e4 5f 60 71 82 93 a4.0 opcode 12 "src21" -> status 0
  7c 4a 1e 32 9d 5f 4a 01-83 e4 5f 60 71 82 93 a4.0 opcode 12 "macs" -> status 0
  $ sim_load "$HOSTS/evalvnic.json"
  $ "$PBEVAL" -t ruleset -c rs.dat --modify 2:2 --update update.dat -f $B -I 10.0.0.5 -e
  load: 0 ok
  modify: 0 ok
  update: 0 ok
  eval: 0 ok
  $ kernel $B
  {"root":{"layer2":"rs-9_L2","layer3":"rs-9"},"rulesets":["rs-9_L2","rs-9"],"sets":["macs","pool","src21","web"],"tcpStrict":true}
  $ qrelioctl getaddrsets -f $B | sed -n '/addrset src21/,/}/p'
  addrset src21 {
  ip 192.168.7.1,
  ip 10.0.0.0/8,
  ip 10.0.0.1,
  ip 10.0.0.2,
  }

Saved, the companion holds the replaced containers and the next load applies
them.

  $ cp rs.dat saved.dat
  $ "$PBEVAL" -t ruleset -c saved.dat --update update.dat --save
  load: 0 ok
  update: 0 ok
  save: 0 ok
  $ decode ContainerSet saved.dat_update
  action: REPLACE
  id: "UpdatedAddrSets"
  container {
    type: IPSET
    action: REPLACE
    id: "db"
    generationNumber: 0
    address: "192.168.7.1"
    address: "10.0.0.0/8"
  }
  container {
    type: MACSET
    action: REPLACE
    id: "macs"
    generationNumber: 0
    address: "00:50:56:cc:00:00/ff:ff:00:00:00:00"
  }
  $ qrelioctl loadruleset -f saved.dat -d | sed -n '/^ip container db {$/,/Address/p'
  ip container db {
    Action Type: replace
    Generation : 1
    Address    :ip 192.168.7.1, ip 10.0.0.0/8

The second address set refused: eval answers that status, nothing follows,
the rulesets stay as they were and TCP strict is not touched.  A "bad state" answer twice is
retried through.

  $ sim_load "$HOSTS/evalvnic.json"
  $ qrelsim fault --opcode 12 --nth 2 15 cmdstatus 28
  $ "$PBEVAL" -t ruleset -c rs.dat -f $A -e
  load: 0 ok
  eval: 28 no ruleset
  [1]
  $ qrelsim port-journal
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 39 -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 1 -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 2 -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 18 -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 19 -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 12 "macs" -> status 0
  6b 3f 0d 21 8c 4e 4f 90-b2 d3 4e 5f 60 71 82 93.0 opcode 12 "pool" -> status 28
  $ kernel $A
  {"root":{"layer2":"rs-old_L2","layer3":"rs-old"},"rulesets":["rs-old","rs-old_L2"],"sets":["old-set","macs"],"tcpStrict":false}
  $ qrelsim fault --opcode 3 15 badstate 2
  $ "$PBEVAL" -t ruleset -c rs.dat -f $A -e
  load: 0 ok
  eval: 0 ok
  $ kernel $A
  {"root":{"layer2":"rs-9_L2","layer3":"rs-9"},"rulesets":["rs-9_L2","rs-9"],"sets":["macs","pool","rsrc30","src21"],"tcpStrict":true}
