Containers of profile rulesets as the service-insertion store deploys them
(tarnhost, driving the store as the daemon does): an apply that did not
deploy what it was given says so, one id names one container, and a
container change reaches every filter whose rules use it.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/tarn-rules.json"
  $ S="$TESTDIR/services"
  $ TARNHOST="$QREL_BUILD_DIR/tests/tools/tarnhost/tarnhost"
  $ encode() { (cd "$QREL_SOURCE_DIR" && protoc --proto_path=. --encode=tarn.$1 lib/qrelfwlib/tarn.proto); }
  $ encode ServiceInstanceSet < $S/instance-gre.txtpb > si.bin
  $ A=nic-1234-eth0-si-gre.2 B=nic-1234-eth1-si-gre.2
  $ enforced() {
  >   qrelioctl getrules -f $1 | grep ' rule '
  >   qrelioctl getaddrsets -f $1 | tr -d '\n' | sed 's/}/}\n/g'
  > }

Three generations of one profile set.  The first names containers a and b
in one rule and carries them; the second names a alone and carries none, so
its apply drops b, which no rule uses any more, from the container service;
the third names both again without carrying them.  The second generation is
what both filters enforce before the third arrives:

  $ for g in 1 2 3; do encode ServiceProfileSet < $S/profile-set-gen$g.txtpb > gen$g.bin; done
  $ "$TARNHOST" si=si.bin apply-si sp=gen1.bin apply-sp sp=gen2.bin apply-sp
  si: 0
  apply-si: 0
  sp: 0
  apply-sp: 0
  sp: 0
  apply-sp: 0
  $ enforced $A
    rule 2 at 1 in protocol any from addrset a to any accept;
  addrset a {ip 10.0.0.1,}
  $ enforced $B
    rule 2 at 1 in protocol any from addrset a to any accept;
  addrset a {ip 10.0.0.1,}

The third generation's rule cannot be deployed as written: its apply says
so (2) and why, for each vNIC, and both filters keep the second
generation's rule, with no set standing in for b.

  $ sim_load "$HOSTS/tarn-rules.json"
  $ syslog_take > /dev/null
  $ "$TARNHOST" si=si.bin apply-si sp=gen1.bin apply-sp sp=gen2.bin apply-sp sp=gen3.bin apply-sp
  si: 0
  apply-si: 0
  sp: 0
  apply-sp: 0
  sp: 0
  apply-sp: 0
  sp: 0
  apply-sp: 2
  [1]
  $ syslog_take | grep -E 'b is used|on VNIC'
  [WARN] error 16: Container b is used but not defined!
  [ERROR] Could not add Profile/Ruleset for SP sp-r on VNIC 00112233-4455-6677-8899-aabbccddeeff.000 on slot 2
  [ERROR] Error applying profile sets on VNIC 00112233-4455-6677-8899-aabbccddeeff.000: 2 (invalid input)
  [WARN] error 16: Container b is used but not defined!
  [ERROR] Could not add Profile/Ruleset for SP sp-r on VNIC 00112233-4455-6677-8899-aabbccddeeff.001 on slot 2
  [ERROR] Error applying profile sets on VNIC 00112233-4455-6677-8899-aabbccddeeff.001: 2 (invalid input)
  $ enforced $A
    rule 2 at 1 in protocol any from addrset a to any accept;
  addrset a {ip 10.0.0.1,}
  $ enforced $B
    rule 2 at 1 in protocol any from addrset a to any accept;
  addrset a {ip 10.0.0.1,}

An apply that was refused is not forgotten: the next one tries again and
answers the same (2); once a container set has brought b back and been
applied, the next apply deploys the third generation on both filters.

  $ sim_load "$HOSTS/tarn-rules.json"
  $ echo 'action: UPDATE id: "cs-b" container { type: IPSET action: REPLACE id: "b" generationNumber: 3 address: "10.0.0.3" }' | encode ContainerSet > b.bin
  $ "$TARNHOST" si=si.bin apply-si sp=gen1.bin apply-sp sp=gen2.bin apply-sp sp=gen3.bin apply-sp apply-sp cs=b.bin apply-cs apply-sp
  si: 0
  apply-si: 0
  sp: 0
  apply-sp: 0
  sp: 0
  apply-sp: 0
  sp: 0
  apply-sp: 2
  apply-sp: 2
  cs: 0
  apply-cs: 0
  apply-sp: 0
  [1]
  $ enforced $A
    rule 3 at 1 out protocol any from addrset src3 to any drop;
  addrset src3 {ip 10.0.0.1,ip 10.0.0.3,}
  $ enforced $B
    rule 3 at 1 out protocol any from addrset src3 to any drop;
  addrset src3 {ip 10.0.0.1,ip 10.0.0.3,}

One id names one container.  A profile set whose container set holds an IP
and a MAC container of one id, named by a layer-3 and a layer-2 rule, is
refused (2), naming the id and both types, and nothing reaches the filters.

  $ sim_load "$HOSTS/tarn-rules.json"
  $ encode ServiceProfileSet < $S/profile-set-two-types.txtpb > two.bin
  $ "$TARNHOST" si=si.bin apply-si sp=two.bin apply-sp
  si: 0
  apply-si: 0
  sp: 2
  apply-sp: 0
  [1]
  $ syslog_take | grep 'defined twice'
  [WARN] error 16: container x is defined twice with other types: ip and mac
  $ qrelsim port-journal

A container set that would make web, an IP container, a MAC container is
refused (2) too: there is nothing to apply (3), and the filters and the
store keep web as it was, as a filter set up again afterwards shows.

  $ sim_load "$HOSTS/tarn-rules.json"
  $ encode ServiceProfileSet < $S/profile-set-rules.txtpb > sp.bin
  $ encode ContainerSet < $S/containers-retype-web.txtpb > retype.bin
  $ "$TARNHOST" si=si.bin apply-si sp=sp.bin apply-sp cs=retype.bin apply-cs event=$B
  si: 0
  apply-si: 0
  sp: 0
  apply-sp: 0
  cs: 2
  apply-cs: 3
  event: 0
  [1]
  $ syslog_take | grep 'defined twice'
  [WARN] error 16: container web is defined twice with other types: ip and mac
  $ enforced $A | grep web
    rule 4 at 4 in protocol any from any to addrset web drop;
  addrset web {ip 10.1.0.1,}
  $ enforced $B | grep web
    rule 4 at 4 in protocol any from any to addrset web drop;
  addrset web {ip 10.1.0.1,}

A tag only selects vNICs, and may share web's id: a profile set carrying a
tag web beside the IP container web, and then a container set changing that
tag, both load and apply (0), and both filters keep web's addresses.

  $ sim_load "$HOSTS/tarn-rules.json"
  $ T='container { type: VNICSET action: REPLACE id: "web" generationNumber: 2 address: "00112233-4455-6677-8899-aabbccddeeff.000" }'
  $ sed "s/^containerSet {/&\n  $T/" $S/profile-set-rules.txtpb | encode ServiceProfileSet > sp-tag.bin
  $ sed "s/^container .*/$T/; s/\.000/.001/" $S/containers-retype-web.txtpb | encode ContainerSet > tag.bin
  $ "$TARNHOST" si=si.bin apply-si sp=sp-tag.bin apply-sp cs=tag.bin apply-cs event=$B
  si: 0
  apply-si: 0
  sp: 0
  apply-sp: 0
  cs: 0
  apply-cs: 0
  event: 0
  $ enforced $A | grep web
    rule 4 at 4 in protocol any from any to addrset web drop;
  addrset web {ip 10.1.0.1,}
  $ enforced $B | grep web
    rule 4 at 4 in protocol any from any to addrset web drop;
  addrset web {ip 10.1.0.1,}

A container change reaches every filter whose rules use it.  Two profile
sets share web, one on each vNIC; b's rules also hold it in a composite
with db.  Set a is sent again with web changed: its apply sets a's filter up
again and takes the new web to b's filter as well.

  $ sim_load "$HOSTS/tarn-rules.json"
  $ encode ServiceProfileSet < $S/profile-set-shared-a.txtpb > a.bin
  $ encode ServiceProfileSet < $S/profile-set-shared-b.txtpb > b.bin
  $ sed 's/10.1.0.1/10.9.9.9/' $S/profile-set-shared-a.txtpb | encode ServiceProfileSet > a2.bin
  $ "$TARNHOST" si=si.bin apply-si sp=a.bin sp=b.bin apply-sp sp=a2.bin apply-sp
  si: 0
  apply-si: 0
  sp: 0
  sp: 0
  apply-sp: 0
  sp: 0
  apply-sp: 0
  $ enforced $A
    rule 1 at 1 in protocol any from any to addrset web drop;
  addrset web {ip 10.9.9.9,}
  $ enforced $B
    rule 1 at 1 in protocol any from any to addrset web drop;
    rule 2 at 2 out protocol any from addrset src2 to any drop;
  addrset web {ip 10.9.9.9,}
  addrset src2 {ip 10.2.0.1,ip 10.9.9.9,}

A container set that deletes web reaches both filters as an empty web
would: the set empties, the composite keeps only db.  The rule naming web
can no longer be set up (2) on a filter made afterwards.

  $ sim_load "$HOSTS/tarn-rules.json"
  $ encode ContainerSet < $S/containers-delete-web.txtpb > delete.bin
  $ "$TARNHOST" si=si.bin apply-si sp=a.bin sp=b.bin apply-sp cs=delete.bin apply-cs event=$A
  si: 0
  apply-si: 0
  sp: 0
  sp: 0
  apply-sp: 0
  cs: 0
  apply-cs: 0
  event: 2
  [1]
  $ enforced $A
    rule 1 at 1 in protocol any from any to addrset web drop;
  addrset web {}
  $ enforced $B
    rule 1 at 1 in protocol any from any to addrset web drop;
    rule 2 at 2 out protocol any from addrset src2 to any drop;
  addrset web {}
  addrset src2 {ip 10.2.0.1,}

A container change reaches each filter for the profile it runs.  Two
profiles claim slot 2 of the first vNIC, each with a composite dst1 of its
own: ps0 (priority 6, the one the filter runs) of a, b and c, and ps1
(priority 2) of c and web.  A container set that sends the same contents
again leaves the filter's dst1 as it was, and a filter set up again
afterwards gets the same.

  $ sim_load "$HOSTS/tarn-rules.json"
  $ encode ServiceProfileSet < $S/profile-set-slot-ps0.txtpb > ps0.bin
  $ encode ServiceProfileSet < $S/profile-set-slot-ps1.txtpb > ps1.bin
  $ encode ContainerSet < $S/containers-slot-again.txtpb > again.bin
  $ "$TARNHOST" si=si.bin apply-si sp=ps0.bin sp=ps1.bin apply-sp cs=again.bin apply-cs
  si: 0
  apply-si: 0
  sp: 0
  sp: 0
  apply-sp: 0
  cs: 0
  apply-cs: 0
  $ enforced $A
    rule 1 at 1 in protocol any from any to addrset dst1 drop;
  addrset dst1 {ip 10.0.0.1,ip 10.0.0.2,ip 10.0.0.3,}
  $ "$TARNHOST" si=si.bin apply-si sp=ps0.bin sp=ps1.bin apply-sp event=$A
  si: 0
  apply-si: 0
  sp: 0
  sp: 0
  apply-sp: 0
  event: 0
  $ enforced $A
    rule 1 at 1 in protocol any from any to addrset dst1 drop;
  addrset dst1 {ip 10.0.0.1,ip 10.0.0.2,ip 10.0.0.3,}
