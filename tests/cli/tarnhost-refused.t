Profile sets refused whole (tarnhost, driving the service-insertion store as
the daemon does): a refused set sends nothing, changes no filter and is not
saved.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/tarn-rules.json"
  $ S="$TESTDIR/services"
  $ TARNHOST="$QREL_BUILD_DIR/tests/tools/tarnhost/tarnhost"
  $ encode() { (cd "$QREL_SOURCE_DIR" && protoc --proto_path=. --encode=tarn.$1 lib/qrelfwlib/tarn.proto); }
  $ encode ServiceInstanceSet < $S/instance-gre.txtpb > si.bin
  $ A=nic-1234-eth0-si-gre.2
  $ mkdir -p /etc/ostrel/qrel_tarn
  $ kernel() {
  >   qrelsim show | jq -c '.firewalls[] | select(.filter == "'$1'")
  >     | {root, rulesets: [.rulesets[].name]}'
  > }
  $ with_id() { sed "s/id: \"rs-r\"/id: \"$1\"/" $S/profile-set-rules.txtpb | encode ServiceProfileSet; }

A ruleset's layer-2 ruleset is named "<id>_L2", cut to the 63 characters of
the kernel's name field.  An id of 63 characters would leave the layer-3
name itself, so such a ruleset cannot be applied: its profile set is refused
when it is loaded (2), with the reason in the log.  Nothing reaches the
kernel for it (the journal holds the filter list each apply reads and the
instance's request), the filter keeps the rulesets it had, and no profile
set is saved.

  $ L63=$(printf 'r%.0s' $(seq 63)) L62=$(printf 'r%.0s' $(seq 62))
  $ with_id $L63 > long.bin
  $ syslog_take > /dev/null
  $ "$TARNHOST" si=si.bin apply-si sp=long.bin apply-sp save-si save-sp
  si: 0
  apply-si: 0
  sp: 2
  apply-sp: 0
  save-si: 0
  save-sp: 0
  [1]
  $ syslog_take | grep -E 'too long|rs:' | sed "s/$L63/<63 characters>/"
  [WARN] ruleset id is too long: <63 characters>
  [ERROR] error 2: Unable to import Ruleset config for rs:<63 characters> in SP:sp-r
  $ sim_journal | cut -d' ' -f1-2
  qrel 20
  qrel 21
  qrel 2
  qrel 20
  qrel 21
  $ qrelsim port-journal
  $ kernel $A
  {"root":{"layer2":"rs-old_L2","layer3":"rs-old"},"rulesets":["rs-old","rs-old_L2"]}
  $ qrelioctl loadserviceprofile | grep Count
  ProfileSet Count : 0
  Service Profile Count : 0
  Vnic Count: 0

One character less leaves "_" of the suffix: the ruleset is applied, its
layer-2 ruleset named by the id and "_".

  $ with_id $L62 > fits.bin
  $ "$TARNHOST" si=si.bin apply-si sp=fits.bin apply-sp
  si: 0
  apply-si: 0
  sp: 0
  apply-sp: 0
  $ kernel $A | sed "s/$L62/<62>/g"
  {"root":{"layer2":"<62>_","layer3":"<62>"},"rulesets":["<62>_","<62>"]}

A profile set that lists one profile twice is refused (2), with a log line
naming the profile: the second entry is not taken as an update of the first.
Nothing is sent and nothing saved.

  $ sim_load "$HOSTS/tarn-rules.json"
  $ rm -f /etc/ostrel/qrel_tarn/*
  $ encode ServiceProfileSet < $S/profile-set-twice.txtpb > twice.bin
  $ syslog_take > /dev/null
  $ "$TARNHOST" si=si.bin apply-si sp=twice.bin apply-sp save-si save-sp
  si: 0
  apply-si: 0
  sp: 2
  apply-sp: 0
  save-si: 0
  save-sp: 0
  [1]
  $ syslog_take | grep sp-r
  [ERROR] error 2: Invalid SP set with duplicate SP : sp-r
  $ sim_journal | cut -d' ' -f1-2
  qrel 20
  qrel 21
  qrel 2
  qrel 20
  qrel 21
  $ qrelsim port-journal
  $ kernel $A
  {"root":{"layer2":"rs-old_L2","layer3":"rs-old"},"rulesets":["rs-old","rs-old_L2"]}
  $ qrelioctl loadserviceprofile | grep Count
  ProfileSet Count : 0
  Service Profile Count : 0
  Vnic Count: 0
