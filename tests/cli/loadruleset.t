loadruleset prints the daemon's ruleset file (plain or compressed) with the
containers its "_update" companion replaced, or with -d the converted state
too; it never touches the kernel.

  $ . "$TESTDIR/lib.sh"
  $ encode() {
  >   protoc --proto_path="$QREL_SOURCE_DIR" --encode="tarn.$1" \
  >     "$QREL_SOURCE_DIR/lib/qrelfwlib/tarn.proto" < "$TESTDIR/configs/$2"
  > }
  $ compress() {
  >   python3 -c 'import struct, sys, zlib; d = sys.stdin.buffer.read(); sys.stdout.buffer.write(struct.pack("<II", 0x1F8B1F8B, len(d)) + zlib.compress(d, 9))'
  > }
  $ mkdir -p /etc/ostrel/pelkd
  $ encode RuleSet ruleset.txtpb | compress > /etc/ostrel/pelkd/qrelfw_ruleset.dat
  $ encode ContainerSet ruleset_update.txtpb > /etc/ostrel/pelkd/qrelfw_ruleset.dat_update
  $ cd "$QREL_CASE_WORK"

The default file, compressed, with its companion: "web" shows the addresses
the companion gave it, "db" its own entries.  A notProtocol or log field that
is present counts, whatever its value.

  $ qrelioctl loadruleset
  Loading ruleset file: /etc/ostrel/pelkd/qrelfw_ruleset.dat
  ##################################################
  #             ruleset message dump               #
  ##################################################
  ActionType      : replace
  Id              : dfw-ruleset-1
  Name            : default section
  Generation      : 1001
  Rule Count      : 7
  layer3 rule 5 {
    Position  : 1
    Direction : in
    Protocol  : not 6
    {
      DST ports : 80 443
    }
    From      : web db
    To        : 10.1.0.0/16
    Action    : pass 
    Options   : log
  }
  layer3 rule 7 {
    Direction : out
    From      : db web
    NOT To    : 10.2.0.1 10.2.0.2
    Action    : drop 
    Options   : log
  }
  layer3 rule 8 {
    Direction : out
    Protocol  : 17
    {
      SRC ports : 1000-2000
    }
    Action    : snat ip 192.168.1.1
  }
  layer3 rule 9 {
    Direction : in
    Protocol  : 6
    {
      DST ports : 80
    }
    Action    : dnat ip 10.0.0.9 port 8080-8090
  }
  layer3 rule 10 {
    Direction : in
    Action    : jumpto section-2
    Tag/Host  : vms
  }
  layer3 rule 11 {
    Default   : true
    Direction : inout
    Protocol  : 1
    {
      ICMP type : 8
      ICMP code : 0
    }
    Action    : pass 
    Options   : default noflow
  }
  layer2 rule 20 {
    Direction : inout
    Protocol  : 2054
    {
    }
    From      : macs
    Action    : pass 
    vNic      : 00112233-4455-6677-8899-aabbccddeeff.001
  }
  0 pending ip containers and 0 pending mac containers
  Container Count: 4
  ip container web {
    Action Type: replace
    Generation : 3
    Address    :ip 10.9.0.1, ip 10.9.0.2
  }
  ip container db {
    Action Type: replace
    Generation : 4
    Address    : 10.0.0.1 10.0.0.6
  }
  mac container macs {
    Action Type: replace
    Generation : 5
    Address    : 00:50:56:00:00:01
  }
  vnic container vms {
    Action Type: replace
    Generation : 6
    Address    : 00112233-4455-6677-8899-aabbccddeeff.000
  }

With -f a plain copy without companion shows the message's own "web".

  $ encode RuleSet ruleset.txtpb > plain.dat
  $ qrelioctl loadruleset -f plain.dat | grep -A4 'ip container web'
  ip container web {
    Action Type: replace
    Generation : 3
    Address    : 10.9.0.1
  }

-d adds the converted state: rule 7 names the same containers as rule 5 and
shares its composite.

  $ qrelioctl loadruleset -d | sed -n '/data structure dump/,$p'
  #          ruleset data structure dump           #
  ##################################################
  IP Container Count: 3
  ip container db {    
  ip 10.0.0.1, ip 10.0.0.6}
  ip container rdst7 {    
  ip 10.2.0.1, ip 10.2.0.2}
  ip container web {    
  ip 10.9.0.1, ip 10.9.0.2}
  MAC Container Count: 1
  mac container macs {
      mac 00:50:56:00:00:01}
  Composite Container Count: 1
  composite containers {
      src5}
  Used IP Container Count: 1
  used ip containers {
      rdst7}
  Used MAC Container Count: 1
  used mac containers {
      macs}
  Tag Count: 1
  tag container vms {
      00112233-4455-6677-8899-aabbccddeeff.000}
  Host Container Count: 0
  Layer2 Rule Count: 1
  Layer2 Ruleset dfw-ruleset-1 {
      rule 20 at 0 inout ethertype 0x0806 from addrset macs to any accept;
      vnic: 00112233-4455-6677-8899-aabbccddeeff.001Layer3 Rule Count: 6
  Layer3 Ruleset dfw-ruleset-1 {
      rule 5 at 1 in protocol tcp from addrset src5 to ip 10.1.0.0/16 port {80, 443} accept;
      rule 7 at 0 out protocol any from addrset src5 to not addrset rdst7 drop with log;
      rule 8 at 0 out protocol udp from any port 1000-2000 to any snat ip 192.168.1.1;
      rule 9 at 0 in protocol tcp from any to any port 80 dnat ip 10.0.0.9 port 8080-8090;
      rule 10 at 0 in protocol any from any to any jumpto section-2;
      tags: vms    rule 11 at 0 inout protocol icmp typecode 8:0 from any to any accept with noflow;
  Composite Container Map Size: 2
  composite container src5 {
    layer3 rule 5, id src5, comp id src5
    referred by rule {src7}
    include containers {db, web}
    set string hash 0x2e91078d43674b3d, string dbweb
  }
  composite container src7 {
    layer3 rule 7, id src7, comp id src5
    include containers {db, web}
    set string hash 0x2e91078d43674b3d, string dbweb
  }
  New IP Container Count: 1
  new ip containers {
      web}
  New MAC Container Count: 0
  New Tag Count: 0
  New Hostset Count: 0

A missing, empty or directory path cannot be loaded; bytes that are no
ruleset, or a ruleset that is an update, do not parse.

  $ qrelioctl loadruleset -f /x; echo "exit $?"
  Loading ruleset file: /x
  ERROR: failed to load ruleset file: cannot load file
  exit 1
  $ : > empty.dat
  $ qrelioctl loadruleset -f empty.dat; echo "exit $?"
  Loading ruleset file: empty.dat
  ERROR: failed to load ruleset file: cannot load file
  exit 1
  $ qrelioctl loadruleset -f /etc; echo "exit $?"
  Loading ruleset file: /etc
  ERROR: failed to load ruleset file: cannot load file
  exit 1
  $ printf 'not a ruleset' > garbage.dat
  $ qrelioctl loadruleset -f garbage.dat; echo "exit $?"
  Loading ruleset file: garbage.dat
  ERROR: failed to load ruleset file: parsing error
  exit 1
  $ sed 's/^action: REPLACE/action: UPDATE/' "$TESTDIR/configs/ruleset.txtpb" > update.txtpb
  $ protoc --proto_path="$QREL_SOURCE_DIR" --encode=tarn.RuleSet \
  >   "$QREL_SOURCE_DIR/lib/qrelfwlib/tarn.proto" < update.txtpb > update.dat
  $ qrelioctl loadruleset -f update.dat; echo "exit $?"
  Loading ruleset file: update.dat
  ERROR: failed to load ruleset file: parsing error
  exit 1

Options: -h, an unknown option, a verbose level.

  $ qrelioctl loadruleset -h; echo "exit $?"
  Print firewall rule set config setting.
  
  Usage: qrelioctl loadruleset <options>
      -v<number>  : enable verbose log
      -m <string> : verbose log component name or id
      -f <string> : file name ruleset
      -d          : verbose output
      -h          : this help message
  exit 0
  $ qrelioctl loadruleset -z > /dev/null; echo "exit $?"
  qrelioctl: invalid option -- 'z'
  exit 1
  $ qrelioctl loadruleset -v2 -f /x; echo "exit $?"
  verbose level : 2
  Loading ruleset file: /x
  ERROR: failed to load ruleset file: cannot load file
  exit 1
