loadspoofguard prints the daemon's spoofguard file, plain or compressed: the
message as stored, and with -d also the entries as loaded, ordered by vNIC.

  $ . "$TESTDIR/lib.sh"
  $ . "$TESTDIR/config-files.sh"
  $ mkdir -p /etc/ostrel/pelkd
  $ SG=/etc/ostrel/pelkd/qrel_spoofguard.dat

  $ qrelioctl loadspoofguard -h; echo "exit $?"
  Print spoofguard set config setting.
  
  Usage: qrelioctl loadspoofguard <options>
      -v<number>  : enable verbose log
      -m <string> : verbose log component name or id
      -f <string> : file name of spoofguard
      -d          : verbose output
      -h          : this help message
  exit 0
  $ qrelioctl loadspoofguard -x > out; echo "exit $?"; head -1 out
  qrelioctl: invalid option -- 'x'
  exit 1
  Print spoofguard set config setting.
  $ qrelioctl loadspoofguard -m nosuchcomponent; echo "exit $?"
  ERROR: bad component id nosuchcomponent
  exit 1

The default file, compressed.  TOFU only where the message has it; a vNIC
without IP keeps its bare "IP       :" line.

  $ encode SpoofguardSet spoofguard.txtpb | compress > $SG
  $ qrelioctl loadspoofguard; echo "exit $?"
  Loading spoofguard file: /etc/ostrel/pelkd/qrel_spoofguard.dat
  ##################################################
  #            spoofguard message dump             #
  ##################################################
  ActionType : replace
  Id         : spoofguard-set-12
  Generation : 1765500000123
  Vnic Count : 5
  vnic 5a2e9c10-7b3d-4e8f-a1c2-3d4e5f607182.000
  {
    Enabled  : true
    TOFU     : true
    MAC      : 00:50:56:20:00:05
    IP       : 10.20.0.9 10.20.0.5 2001:db8:20::5
  }
  vnic 5a2e9c10-7b3d-4e8f-a1c2-3d4e5f607182.001
  {
    Enabled  : true
    MAC      : 00:50:56:20:00:06
    IP       :
  }
  vnic 5a2e9c10-7b3d-4e8f-a1c2-3d4e5f607182.002
  {
    Enabled  : false
    TOFU     : false
    MAC      : 00:50:56:20:00:07/ff:ff:ff:00:00:00
    IP       : 10.20.0.7
  }
  vnic 00000000-0000-0001-0000-000000000000.000
  {
    Enabled  : true
    MAC      : 00:50:56:00:00:01
    IP       : 192.168.0.1
  }
  vnic 01000000-0000-0000-0000-000000000000.000
  {
    Enabled  : true
    MAC      : 00:50:56:00:00:02
    IP       : 192.168.0.2
  }
  exit 0

The dump orders the entries by the first eight bytes of the UUID as a
little-endian number, then the next eight, then the index; a MAC with a mask
keeps it.

  $ qrelioctl loadspoofguard -d | sed -n '/data structure/,$p'
  #         spoofguard data structure dump         #
  ##################################################
  vnic 01000000-0000-0000-0000-000000000000.000
  {
    Enabled  : true
    MAC      : mac 00:50:56:00:00:02
    IP       : ip 192.168.0.2
  }
  vnic 00000000-0000-0001-0000-000000000000.000
  {
    Enabled  : true
    MAC      : mac 00:50:56:00:00:01
    IP       : ip 192.168.0.1
  }
  vnic 5a2e9c10-7b3d-4e8f-a1c2-3d4e5f607182.000
  {
    Enabled  : true
    MAC      : mac 00:50:56:20:00:05
    IP       : ip 10.20.0.5, ip 10.20.0.9, ip 2001:db8:20::5
  }
  vnic 5a2e9c10-7b3d-4e8f-a1c2-3d4e5f607182.001
  {
    Enabled  : true
    MAC      : mac 00:50:56:20:00:06
    IP       : 
  }
  vnic 5a2e9c10-7b3d-4e8f-a1c2-3d4e5f607182.002
  {
    Enabled  : false
    MAC      : mac 00:50:56:20:00:07/ff:ff:ff:00:00:00
    IP       : ip 10.20.0.7
  }

-f names another file; a plain one prints alike.

  $ encode SpoofguardSet spoofguard.txtpb > plain.dat
  $ qrelioctl loadspoofguard -f plain.dat > plain.out; echo "exit $?"
  exit 0
  $ qrelioctl loadspoofguard | tail -n +2 > default.out; tail -n +2 plain.out | cmp - default.out
  $ qrelioctl loadspoofguard -f plain.dat -v2 | head -2
  verbose level : 2
  Loading spoofguard file: plain.dat

Failures: the message has no line break.  A missing or empty file, or a
path that is no file, cannot be loaded; garbage, a stream that does not
inflate, and an UPDATE set (only whole sets are applied) fail to parse.

  $ qrelioctl loadspoofguard -f /x; echo "[exit $?]"
  Loading spoofguard file: /x
  ERROR: failed to load spoofguard file: cannot load file[exit 1]
  $ : > empty.dat; qrelioctl loadspoofguard -f empty.dat; echo "[exit $?]"
  Loading spoofguard file: empty.dat
  ERROR: failed to load spoofguard file: cannot load file[exit 1]
  $ qrelioctl loadspoofguard -f /etc; echo "[exit $?]"
  Loading spoofguard file: /etc
  ERROR: failed to load spoofguard file: cannot load file[exit 1]
  $ printf 'garbage!!' > garbage.dat; qrelioctl loadspoofguard -f garbage.dat; echo "[exit $?]"
  Loading spoofguard file: garbage.dat
  ERROR: failed to load spoofguard file: parsing error[exit 1]
  $ encode SpoofguardSet spoofguard.txtpb | compress | head -c 60 > cut.dat
  $ qrelioctl loadspoofguard -f cut.dat; echo "[exit $?]"
  Loading spoofguard file: cut.dat
  ERROR: failed to load spoofguard file: parsing error[exit 1]
  $ sed 's/REPLACE/UPDATE/' "$TESTDIR/config/spoofguard.txtpb" > update.txtpb
  $ protoc --proto_path="$QREL_SOURCE_DIR" --encode=tarn.SpoofguardSet "$QREL_SOURCE_DIR/lib/qrelfwlib/tarn.proto" < update.txtpb > update.dat
  $ qrelioctl loadspoofguard -f update.dat; echo "[exit $?]"
  Loading spoofguard file: update.dat
  ERROR: failed to load spoofguard file: parsing error[exit 1]

Evaluated per vNIC (pbeval, a test tool driving the library as the daemon
does), the entries reach the kernel: two IPs through the address set
"ip-spoofguard-sfw", none as 0.0.0.0, a disabled entry removed.

  $ sim_start "$TESTDIR/../../sim/hosts/settings.json"
  $ "$PBEVAL" -t spoofguard -c $SG -f nic-1003001-eth0-ostrel-sfw.2 -e -a
  load: 0 ok
  eval: 0 ok
  addresses: 0 ok
  mac: mac 00:50:56:20:00:05
  ip: ip 10.20.0.5, ip 10.20.0.9, ip 2001:db8:20::5
  $ qrelioctl getspoofguard -f nic-1003001-eth0-ostrel-sfw.2
  Spoofguard Enabled.
  IPSet        : ip-spoofguard-sfw {
  ip 10.20.0.5,
  ip 10.20.0.9,
  ip 2001:db8:20::5,
  }
  MAC Address  : 00:50:56:20:00:05
  $ "$PBEVAL" -t spoofguard -c $SG -f nic-1003001-eth1-ostrel-sfw.2 -e
  load: 0 ok
  eval: 0 ok
  $ qrelioctl getspoofguard -f nic-1003001-eth1-ostrel-sfw.2
  Spoofguard Enabled.
  IPv4 Address : 0.0.0.0
  MAC Address  : 00:50:56:20:00:06
  $ "$PBEVAL" -t spoofguard -c $SG -f nic-1003001-eth2-ostrel-sfw.2 -e -a
  load: 0 ok
  eval: 0 ok
  addresses: 0 ok
  mac: mac 00:50:56:20:00:07/ff:ff:ff:00:00:00
  ip: ip 10.20.0.7
  $ qrelioctl getspoofguard -f nic-1003001-eth2-ostrel-sfw.2; echo "exit $?"
  Spoofguard Disabled.
  MAC Address  : 00:00:00:00:00:00
  exit 0

Saved again, the file is compressed at level 9, its length field is the
message's, it decodes to the fixture, and the previous file is kept.

  $ cp $SG before.dat
  $ "$PBEVAL" -t spoofguard -c plain.dat -o $SG
  load: 0 ok
  save: 0 ok
  $ python3 "$TESTDIR/../unit/qrelfwlib/config/check_file_form.py" $SG > saved.plain; echo "exit $?"
  exit 0
  $ decode SpoofguardSet $SG | diff - "$TESTDIR/config/spoofguard.txtpb"
  $ cmp $SG.old before.dat; echo "exit $?"
  exit 0
