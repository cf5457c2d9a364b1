loadcontainerset prints the daemon's container-set file as stored: ranges as
written, a vNic line only for a set that lists vNICs.  It shows -d in its
usage but does not take it.

  $ . "$TESTDIR/lib.sh"
  $ . "$TESTDIR/config-files.sh"
  $ mkdir -p /etc/ostrel/qrel_tarn
  $ CS=/etc/ostrel/qrel_tarn/qrel_containerset.dat

  $ qrelioctl loadcontainerset -h; echo "exit $?"
  Print TarN container set config setting.
  
  Usage: qrelioctl loadcontainerset <options>
      -v<number>  : enable verbose log
      -m <string> : verbose log component name or id
      -f <string> : file name container set
      -d          : verbose output
      -h          : this help message
  exit 0
  $ qrelioctl loadcontainerset -d > out; echo "exit $?"; head -1 out
  qrelioctl: invalid option -- 'd'
  exit 1
  Print TarN container set config setting.

  $ encode ContainerSet containerset.txtpb | compress 1 > $CS
  $ qrelioctl loadcontainerset; echo "exit $?"
  Loading container set file: /etc/ostrel/qrel_tarn/qrel_containerset.dat
  ##################################################
  #             addrset message dump               #
  ##################################################
  ActionType      : update
  Id              : containers-3
  Container Count: 3
  ip container ip-web {
    Action Type: replace
    Generation : 41
    Address    : 10.0.0.9 10.0.0.1-10.0.0.6 2001:db8::/64
  }
  mac container mac-web {
    Action Type: delete
    Generation : 42
    Address    : 00:50:56:00:00:01 00:50:56:00:00:02
  }
  vnic container vnics-empty {
    Action Type: replace
    Generation : 43
    Address    :
  }
  exit 0
  $ encode ContainerSet containerset-vnics.txtpb > vnics.dat
  $ qrelioctl loadcontainerset -f vnics.dat -v
  verbose level : 1
  Loading container set file: vnics.dat
  ##################################################
  #             addrset message dump               #
  ##################################################
  ActionType      : replace
  Id              : containers-4
  vNic            : 5a2e9c10-7b3d-4e8f-a1c2-3d4e5f607182.000 5a2e9c10-7b3d-4e8f-a1c2-3d4e5f607182.001
  Container Count: 0
  $ qrelioctl loadcontainerset -f /etc/ostrel; echo "exit $?"
  Loading container set file: /etc/ostrel
  ERROR: failed to load container set file: cannot load file
  exit 1
  $ qrelioctl loadcontainerset -f vnics.dat -m nosuchcomponent; echo "exit $?"
  ERROR: bad component id nosuchcomponent
  exit 1
  $ printf 'garbage!!' > garbage.dat; qrelioctl loadcontainerset -f garbage.dat; echo "exit $?"
  Loading container set file: garbage.dat
  ERROR: failed to load container set file: parsing error
  exit 1
