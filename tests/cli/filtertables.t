getfiltertables lists an agent's exclude and include tables of the filter
framework.

  $ . "$TESTDIR/lib.sh"

Without the device, the command reports it cannot open it.

  $ qrelioctl getfiltertables -a ostrel-sfw
  ERROR: failed to open device /dev/portsifttbl: No such file or directory
  [1]

  $ sim_start "$HOSTS/tables.json"

Usage texts; -a is required.

  $ qrelioctl getfiltertables -h
  Get include and exclude tables.
  
  Usage: qrelioctl getfiltertables <options>
      -a <string> : agent name, default agent is ostrel-sfw
      -h          : this help message
  $ qrelioctl getfiltertables
  Get include and exclude tables.
  
  Usage: qrelioctl getfiltertables <options>
      -a <string> : agent name, default agent is ostrel-sfw
      -h          : this help message
  [1]
  $ qrelioctl getfiltertables -x > /dev/null
  qrelioctl: invalid option -- 'x'
  [1]

Both tables with every entry type.

  $ qrelioctl getfiltertables -a ostrel-sfw
  Exclude Table (size = 35)
  VSWITCH vSwitch0
  VNIC UUID 00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff VNIC Index 2
  
  Include Table (size = 74)
  PYX 50 1a 2b 3c 4d 5e 6f 70-81 92 a3 b4 c5 d6 e7 f8 PyxPort 17
  PYX 50 1a 2b 3c 4d 5e 6f 70-81 92 a3 b4 c5 d6 e7 f8
  VNIC UUID 00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff VNIC Index 1
  VSWITCH dvs-1
  HOST WIDE
  

Empty tables: the exclude message, an empty line, the include message.

  $ qrelioctl getfiltertables -a empty-agent
  Exclude table is empty
  
  Include table is empty.
  $ qrelioctl getfiltertables -a exclude-only
  Exclude Table (size = 12)
  VSWITCH vSwitch1
  
  Include table is empty.
  $ qrelioctl getfiltertables -a include-only
  Exclude table is empty
  
  Include Table (size = 3)
  HOST WIDE
  

The agent travels in a 40-byte field: 39 characters are taken, 40 refused.

  $ qrelioctl getfiltertables -a $(printf 'a%.0s' $(seq 40))
  ERROR: invalid agent name aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
  [1]
  $ qrelioctl getfiltertables -a $(printf 'a%.0s' $(seq 39))
  ERROR: ioctl cmd 3 failed on device 3: No such file or directory
  [1]
  $ qrelsim received --device portsift 3 | sed -n '2,4p'
  0000: 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61
  0010: 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61
  0020: 61 61 61 61 61 61 61 00 00 00 00 00

An entry of a type its table does not hold is reported and stepped over.

  $ qrelioctl getfiltertables -a odd-types
  Exclude Table (size = 18)
  ERROR: invalid table type 9 in exclude table
  VSWITCH after-odd
  
  Include Table (size = 15)
  ERROR: invalid table type 0 in include table
  HOST WIDE
  

An entry whose length runs past the data ends that table's walk; the other
table is still shown and the command fails.

  $ qrelioctl getfiltertables -a overlong
  Exclude Table (size = 16)
  VSWITCH first
  ERROR: malformed entry at offset 9 in exclude table
  
  Include Table (size = 16)
  VSWITCH kept
  ERROR: malformed entry at offset 8 in include table
  
  [1]

The module lowers the length to what it filled; a length it claims beyond
the buffer is not walked past.

  $ qrelsim fault --device portsift 4 count 5000
  $ qrelioctl getfiltertables -a exclude-only
  Exclude Table (size = 5000)
  VSWITCH vSwitch1
  
  Include table is empty.
  $ qrelsim fault --device portsift 9 count 3
  $ qrelioctl getfiltertables -a ostrel-sfw > out 2>&1; echo "exit $?"; tail -4 out
  exit 1
  
  Include Table (size = 3)
  ERROR: malformed entry at offset 0 in include table
  

The device calls fail.

  $ qrelsim fault --device portsift 3 errno 5
  $ qrelioctl getfiltertables -a ostrel-sfw
  ERROR: ioctl cmd 3 failed on device 3: Input/output error
  [1]
  $ qrelsim fault --device portsift 4 errno 5
  $ qrelioctl getfiltertables -a ostrel-sfw
  ERROR: ioctl cmd 4 failed on device 3: Input/output error
  [1]
  $ qrelsim fault --device portsift 8 errno 5
  $ qrelioctl getfiltertables -a ostrel-sfw
  Exclude Table (size = 35)
  VSWITCH vSwitch0
  VNIC UUID 00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff VNIC Index 2
  
  ERROR: ioctl cmd 8 failed on device 3: Input/output error
  [1]
  $ qrelsim fault --device portsift 9 errno 5
  $ qrelioctl getfiltertables -a ostrel-sfw > out 2>&1; echo "exit $?"; tail -2 out
  exit 1
  
  ERROR: ioctl cmd 9 failed on device 3: Input/output error
