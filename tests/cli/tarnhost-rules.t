Profile rulesets on the filters of a service instance (tarnhost, driving the
service-insertion store as the daemon does): one ruleset deployed to two
filters, its composite address sets, a refused container set.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/tarn-rules.json"
  $ S="$TESTDIR/services"
  $ TARNHOST="$QREL_BUILD_DIR/tests/tools/tarnhost/tarnhost"
  $ encode() { (cd "$QREL_SOURCE_DIR" && protoc --proto_path=. --encode=tarn.$1 lib/qrelfwlib/tarn.proto); }
  $ encode ServiceInstanceSet < $S/instance-gre.txtpb > si.bin
  $ encode ServiceProfileSet < $S/profile-set-rules.txtpb > sp.bin
  $ encode ContainerSet < $S/containers-refused.txtpb > bad.bin
  $ A=nic-1234-eth0-si-gre.2 B=nic-1234-eth1-si-gre.2
  $ kernel() {
  >   qrelsim show | jq -c '.firewalls[] | select(.filter == "'$1'")
  >     | {root, rulesets: [.rulesets[].name], sets: [.addrSets[].name]}'
  > }

Both filters already carry the profile; the first one still holds the
rulesets of an earlier configuration.  The profile's ruleset goes to both
filters, each applied with 0 (one command list, built once): the stale
rulesets are read from each filter and destroyed where they are.

  $ "$TARNHOST" si=si.bin apply-si sp=sp.bin apply-sp
  si: 0
  apply-si: 0
  sp: 0
  apply-sp: 0
  $ qrelsim port-journal
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.0 opcode 1 -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.0 opcode 2 -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.0 opcode 12 "web" -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.0 opcode 12 "src1" -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.0 opcode 12 "src2" -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.0 opcode 3 "rs-r_L2" -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.0 opcode 3 "rs-r" -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.0 opcode 3 -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.0 opcode 7 "rs-old" -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.0 opcode 7 "rs-old_L2" -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.0 opcode 18 -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.0 opcode 19 -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.1 opcode 1 -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.1 opcode 12 "web" -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.1 opcode 12 "src1" -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.1 opcode 12 "src2" -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.1 opcode 3 "rs-r_L2" -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.1 opcode 3 "rs-r" -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.1 opcode 3 -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.1 opcode 18 -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.1 opcode 19 -> status 0
  $ kernel $A
  {"root":{"layer2":"rs-r_L2","layer3":"rs-r"},"rulesets":["rs-r_L2","rs-r"],"sets":["web","src1","src2"]}
  $ kernel $B
  {"root":{"layer2":"rs-r_L2","layer3":"rs-r"},"rulesets":["rs-r_L2","rs-r"],"sets":["web","src1","src2"]}

Rules 1 and 3 name the containers a and bc, rule 2 ab and c: both lists
join to "abc", yet only rule 3 shares rule 1's set.

  $ qrelioctl getrules -f $B
  ruleset rs-r_L2 {
  }
  
  ruleset rs-r {
    # Filter rules
    rule 1 at 1 in protocol any from addrset src1 to any drop;
    rule 2 at 2 in protocol any from addrset src2 to any accept;
    rule 3 at 3 out protocol any from addrset src1 to any drop;
    rule 4 at 4 in protocol any from any to addrset web drop;
  }
  
  $ qrelioctl getaddrsets -f $B
  addrset web {
  ip 10.1.0.1,
  }
  addrset src1 {
  ip 10.0.0.9,
  ip 10.0.0.2,
  }
  addrset src2 {
  ip 10.0.0.3,
  ip 10.0.0.4,
  }

The other order: the stale rulesets on the second filter only, which is
cleaned up as well.

  $ jq '.vms[0].vnics |= [(.[0] | .filters[0] |= {agent, slot, serviceProfile}), (.[1] | .filters[0] += {root: {layer3: "rs-old", layer2: "rs-old_L2"}, rulesets: [{name: "rs-old", rules: [{id: 7, action: "accept"}]}, {name: "rs-old_L2", rules: []}]})]' "$HOSTS/tarn-rules.json" > swapped.json
  $ sim_load swapped.json
  $ "$TARNHOST" si=si.bin apply-si sp=sp.bin apply-sp
  si: 0
  apply-si: 0
  sp: 0
  apply-sp: 0
  $ qrelsim port-journal | grep 'opcode 7 '
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.1 opcode 7 "rs-old" -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.1 opcode 7 "rs-old_L2" -> status 0
  $ kernel $A
  {"root":{"layer2":"rs-r_L2","layer3":"rs-r"},"rulesets":["rs-r_L2","rs-r"],"sets":["web","src1","src2"]}
  $ kernel $B
  {"root":{"layer2":"rs-r_L2","layer3":"rs-r"},"rulesets":["rs-r_L2","rs-r"],"sets":["web","src1","src2"]}

A container set that replaces web, then deletes a container that does not
exist, is refused (2) before it changes anything: a filter set up again
afterwards gets web as both filters had it.

  $ sim_load "$HOSTS/tarn-rules.json"
  $ "$TARNHOST" si=si.bin apply-si sp=sp.bin apply-sp cs=bad.bin apply-cs event=$B
  si: 0
  apply-si: 0
  sp: 0
  apply-sp: 0
  cs: 2
  apply-cs: 3
  event: 0
  [1]
  $ qrelioctl getaddrsets -f $A | sed -n '/addrset web/,/}/p'
  addrset web {
  ip 10.1.0.1,
  }
  $ qrelioctl getaddrsets -f $B | sed -n '/addrset web/,/}/p'
  addrset web {
  ip 10.1.0.1,
  }

A profile is made with its rulesets converted.  A ruleset that does not
convert (its action is not REPLACE) refuses the profile set (2): nothing
reaches the kernel for it and nothing of it is saved.  A profile with two
rulesets is refused the same way, with a log line naming it: applied one
after the other, the second ruleset would silently replace the first.

  $ sim_load "$HOSTS/tarn-rules.json"
  $ encode ServiceProfileSet < $S/profile-set-badrules.txtpb > bad-rules.bin
  $ encode ServiceProfileSet < $S/profile-set-tworules.txtpb > two-rules.bin
  $ mkdir -p /etc/ostrel/qrel_tarn
  $ syslog_take > /dev/null
  $ "$TARNHOST" si=si.bin apply-si sp=bad-rules.bin sp=two-rules.bin apply-sp save-si save-sp
  si: 0
  apply-si: 0
  sp: 2
  sp: 2
  apply-sp: 0
  save-si: 0
  save-sp: 0
  [1]
  $ syslog_take | grep -E 'rulesets|rs:'
  [ERROR] error 2: Unable to import Ruleset config for rs:rs-x in SP:sp-r
  [ERROR] SP sp-r has 2 rulesets: only one ruleset per profile can be applied
  [ERROR] error 2: Unable to import SP:sp-r with 2 rulesets
  $ sim_journal | cut -d' ' -f1-2
  qrel 20
  qrel 21
  qrel 2
  qrel 20
  qrel 21
  $ qrelioctl loadserviceprofile | head -3
  Loading service profile file: /etc/ostrel/qrel_tarn/qrel_SPset_normalized.dat
  ProfileSet Count : 0
  

A profile set withdrawn (the same id, no profiles) and applied: its profile
goes, and with it the containers no remaining profile uses, from the
container service and from its saved file.

  $ sim_load "$HOSTS/tarn-rules.json"
  $ echo 'action: CREATE id: "set-r" generationNumber: 52' | encode ServiceProfileSet > gone.bin
  $ "$TARNHOST" cs-path=$PWD/containers.dat sp=sp.bin
  cs-path: 0
  sp: 0
  $ qrelioctl loadcontainerset -f containers.dat | grep ' container '
  Loading container set file: containers.dat
  ip container a {
  ip container ab {
  ip container bc {
  ip container c {
  ip container web {
  $ "$TARNHOST" cs-path=$PWD/containers.dat si=si.bin apply-si sp=sp.bin apply-sp sp=gone.bin apply-sp
  cs-path: 0
  si: 0
  apply-si: 0
  sp: 0
  apply-sp: 0
  sp: 0
  callback: remove filter on 00112233-4455-6677-8899-aabbccddeeff.000 slot 2 (0 parameters)
  callback: remove filter on 00112233-4455-6677-8899-aabbccddeeff.001 slot 2 (0 parameters)
  apply-sp: 0
  $ qrelioctl loadcontainerset -f containers.dat
  Loading container set file: containers.dat
  ##################################################
  #             addrset message dump               #
  ##################################################
  ActionType      : replace
  Id              : tarn_container_set
  Container Count: 0
