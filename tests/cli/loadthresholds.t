loadthresholds prints the distributed firewall's thresholds file; it reads
only the file, never the kernel.

  $ . "$TESTDIR/lib.sh"

A file as the library saves it (its unit tests check these very bytes):
message type set, CPU 80/12, memory 70/33, connections per second
100000/2500.

  $ printf '\010\000\020\120\030\014\040\106\050\041\060\240\215\006\070\304\023' > saved.dat
  $ qrelioctl loadthresholds -f saved.dat
  Loading thresholds file: saved.dat
  Msg Type is 0
  Msg Type is QRELFW_THRESHOLDS_SET
  Conf cpu threshold is 80
  Current cpu is 12
  Conf mem threshold is 70
  Current mem is 33
  Conf cps threshold is 100000
  Current cps is 2500

Without -f, the daemon's own file.

  $ mkdir -p /etc/ostrel/pelkd && cp saved.dat /etc/ostrel/pelkd/qrel_thresholds.dat
  $ qrelioctl loadthresholds | head -3
  Loading thresholds file: /etc/ostrel/pelkd/qrel_thresholds.dat
  Msg Type is 0
  Msg Type is QRELFW_THRESHOLDS_SET

A missing file: the loading line, then the failure with the status text.

  $ qrelioctl loadthresholds -f missing.dat
  Loading thresholds file: missing.dat
  ERROR: failed to load thresholds file: cannot load file
  [1]
  $ rm /etc/ostrel/pelkd/qrel_thresholds.dat
  $ qrelioctl loadthresholds
  Loading thresholds file: /etc/ostrel/pelkd/qrel_thresholds.dat
  ERROR: failed to load thresholds file: cannot load file
  [1]

A file that is not a thresholds message (no message type) is a parsing error.

  $ : > empty.dat
  $ qrelioctl loadthresholds -f empty.dat 2>&1
  Loading thresholds file: empty.dat
  ERROR: failed to load thresholds file: parsing error
  [1]

-v takes a number, which it announces; a bare -v is refused with the usage.

  $ qrelioctl loadthresholds -v2 -f saved.dat | head -2
  verbose level : 2
  Loading thresholds file: saved.dat
  $ qrelioctl loadthresholds -v
  qrelioctl: option requires an argument -- 'v'
  Print DFW Thresholds config setting.
  
  Usage: qrelioctl loadthresholds <options>
      -v<number>  : enable verbose log
      -f <string> : file name thresholds file
      -h          : this help message
  [1]
  $ qrelioctl loadthresholds -h
  Print DFW Thresholds config setting.
  
  Usage: qrelioctl loadthresholds <options>
      -v<number>  : enable verbose log
      -f <string> : file name thresholds file
      -h          : this help message
