clrpsftable removes an agent's entries from the filter framework's include
and exclude tables.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/tables.json"

Usage texts; -i and -e exclude each other.

  $ qrelioctl clrpsftable -h
  Remove the portsift dynamic filter creation entries for an agent.
  
  Usage: qrelioctl clrpsftable <options>
      -a <string> : agent name, ostrel-sfw
      -v<number>  : enable verbose log
      -i          : only clear incl tables
      -e          : only clear excl tables
      -h          : this help message
  $ qrelioctl clrpsftable -x > /dev/null
  qrelioctl: invalid option -- 'x'
  [1]
  $ qrelioctl clrpsftable -i -e
  -i and -e are mutually exclusive, clearing both is default
  [1]
  $ qrelioctl clrpsftable --incl --excl
  -i and -e are mutually exclusive, clearing both is default
  [1]

By default the include table, then the exclude table, of ostrel-sfw; each
delete hands back exactly what its get returned.

  $ qrelioctl clrpsftable
  $ qrelsim received --device portsift 7 | sed -n '2p;5p'
  0000: 6f 73 74 72 65 6c 2d 73 66 77 00 00 00 00 00 00
  0030: 4a 00 00 00
  $ qrelsim received --device portsift 2 | sed -n '2p;5p'
  0000: 6f 73 74 72 65 6c 2d 73 66 77 00 00 00 00 00 00
  0030: 23 00 00 00
  $ qrelioctl getfiltertables -a ostrel-sfw
  Exclude table is empty
  
  Include table is empty.
  $ qrelioctl clrpsftable
  Entries for ostrel-sfw already cleared
  Entries for ostrel-sfw already cleared

Verbose levels show the steps: short -v needs its number, the long form not.

  $ sim_load "$HOSTS/tables.json"
  $ qrelioctl clrpsftable -v2 -a odd-types
  verbose level : 2
  portsift agent: odd-types
  buflen: 15
  got the include extries for odd-types
  cleared the include extries for odd-types
  buflen: 18
  cleared the exclude extries for odd-types
  $ qrelioctl clrpsftable --verbose -a exclude-only -e
  verbose level : 1
  portsift agent: exclude-only
  cleared the exclude extries for exclude-only
  $ qrelioctl clrpsftable -a include-only -v > /dev/null
  qrelioctl: option requires an argument -- 'v'
  [1]
  $ qrelioctl clrpsftable -a include-only -vx > /dev/null
  [1]

One table only.

  $ sim_load "$HOSTS/tables.json"
  $ qrelioctl clrpsftable -i
  $ qrelioctl getfiltertables -a ostrel-sfw | head -3
  Exclude Table (size = 35)
  VSWITCH vSwitch0
  VNIC UUID 00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff VNIC Index 2
  $ qrelioctl clrpsftable --excl --agent ostrel-sfw
  $ qrelioctl getfiltertables -a ostrel-sfw
  Exclude table is empty
  
  Include table is empty.

An agent without entries: both sizes fail with ENOENT and that is success.

  $ qrelioctl clrpsftable -a nobody
  No include entries found for nobody
  No exclude entries found for nobody

The agent: 99 characters are taken (cut to 39 in the blocks), 100 refused.

  $ qrelioctl clrpsftable -a $(printf 'a%.0s' $(seq 99)) | cut -c1-30
  No include entries found for a
  No exclude entries found for a
  $ qrelsim received --device portsift 3 | sed -n '2,4p'
  0000: 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61
  0010: 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61
  0020: 61 61 61 61 61 61 61 00 00 00 00 00
  $ qrelioctl clrpsftable -a $(printf 'a%.0s' $(seq 100))
  ERROR: agent name too long (no-eol)
  [1]

A size larger than what the get then fills: the delete gets only the bytes
filled, never the zeroed rest of the buffer.

  $ sim_load "$HOSTS/tables.json"
  $ qrelsim fault --device portsift 8 count 90
  $ qrelioctl clrpsftable -i -v2 -a ostrel-sfw
  verbose level : 2
  portsift agent: ostrel-sfw
  buflen: 90
  got the include extries for ostrel-sfw
  cleared the include extries for ostrel-sfw
  $ qrelsim received --device portsift 7 | sed -n '5,6p'
  0030: 4a 00 00 00
  buffer0 (74 bytes)

A get that claims more than the buffer: the delete is held to the buffer.

  $ sim_load "$HOSTS/tables.json"
  $ qrelsim fault --device portsift 4 count 9999
  $ qrelioctl clrpsftable -e -a exclude-only
  $ qrelsim received --device portsift 2 | sed -n '5p'
  0030: 0c 00 00 00

A get that fills nothing although the size counted entries clears nothing:
that is a failure, and the tables keep their entries.

  $ sim_load "$HOSTS/tables.json"
  $ qrelsim fault --device portsift 9 count 0
  $ qrelioctl clrpsftable --verbose -a ostrel-sfw
  verbose level : 1
  portsift agent: ostrel-sfw
  got the include extries for ostrel-sfw
  ERROR: the include table of ostrel-sfw returned no entries although its size is 74
  [1]
  $ qrelsim fault --device portsift 4 count 0
  $ qrelioctl clrpsftable -e -a exclude-only
  ERROR: the exclude table of exclude-only returned no entries although its size is 12
  [1]
  $ qrelioctl getfiltertables -a ostrel-sfw | grep Table
  Exclude Table (size = 35)
  Include Table (size = 74)
  $ qrelioctl getfiltertables -a exclude-only | head -1
  Exclude Table (size = 12)

Failures of each request are reported on standard output; a failing include
table leaves the exclude table alone.

  $ sim_load "$HOSTS/tables.json"
  $ qrelsim fault --device portsift 8 errno 5
  $ qrelioctl clrpsftable
  failed to get include size: -1, 5
  [1]
  $ qrelsim fault --device portsift 9 errno 5
  $ qrelioctl clrpsftable
  failed to get current include entries: -1, 5
  [1]
  $ qrelsim fault --device portsift 7 errno 16
  $ qrelioctl clrpsftable
  failed to delete the include entries: -1, 16
  [1]
  $ qrelsim fault --device portsift 3 errno 5
  $ qrelioctl clrpsftable -e
  failed to get exclude size: -1, 5
  [1]
  $ qrelsim fault --device portsift 4 errno 5
  $ qrelioctl clrpsftable -e
  failed to get current exclude entries: -1, 5
  [1]
  $ qrelsim fault --device portsift 2 errno 5
  $ qrelioctl clrpsftable -e
  failed to delete the exclude entries: -1, 5
  [1]
  $ qrelioctl getfiltertables -a ostrel-sfw | head -1
  Exclude Table (size = 35)
