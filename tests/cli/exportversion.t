getexportversion and setexportversion read and set a filter's tapwalk export
version.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/services.json"

Usage texts.

  $ qrelioctl setexportversion -h
  Set tapwalk export version for a filter.
  
  Usage: qrelioctl setexportversion <options>
      -v<number>  : enable verbose log
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -e <number> : export version to set
      -h          : this help message
  $ qrelioctl getexportversion --help
  Get tapwalk export version for a filter.
  
  Usage: qrelioctl getexportversion <options>
      -v<number>  : enable verbose log
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -h          : this help message
  $ qrelioctl getexportversion -e 3 > /dev/null
  qrelioctl: invalid option -- 'e'
  [1]
  $ qrelioctl getexportversion --export 3 -f nic-1234-eth0-ostrel-sfw.2 > /dev/null
  qrelioctl: unrecognized option '--export'
  [1]
  $ qrelioctl setexportversion -x > /dev/null
  qrelioctl: invalid option -- 'x'
  [1]

The version the module holds comes back from beyond the header's 108 bytes;
a set version is read back.

  $ qrelioctl getexportversion -f nic-1234-eth0-ostrel-sfw.2
  Current export version: 2
  $ qrelioctl setexportversion -f nic-1234-eth0-ostrel-sfw.2 -e 9
  Set export version to 9
  $ qrelioctl getexportversion --filter NIC-1234-eth0-ostrel-sfw.2
  Current export version: 9
  $ qrelioctl setexportversion --filter nic-1234-eth1-ostrel-sfw.2 --export -4
  Set export version to -4
  $ qrelioctl getexportversion -f nic-1234-eth1-ostrel-sfw.2
  Current export version: -4

The request: header length 108, the operation and value length after the
name, the value at 108.

  $ qrelsim received 19 | sed -n '2p' | cut -c1-41
  0000: 13 00 00 00 00 00 00 00 6c 00 00 00
  $ qrelsim received 19 | sed -n '4,5p;11,12p'
  block (112 bytes)
  0000: 6e 69 63 2d 31 32 33 34 2d 65 74 68 31 2d 6f 73
  0060: 00 00 00 00 70 44 04 c0 04 00 00 00 00 00 00 00
  $ qrelioctl setexportversion -f nic-1234-eth1-ostrel-sfw.2 -e 258 > /dev/null
  $ qrelsim received 19 | sed -n '11,12p'
  0060: 00 00 00 00 71 44 04 c0 04 00 00 00 02 01 00 00

Verbose levels: a bare -v adds 1, a number adds itself, a negative nothing.

  $ qrelioctl getexportversion -v -v2 -f nic-1234-eth0-ostrel-sfw.2
  verbose level : 3
  portsift filter: nic-1234-eth0-ostrel-sfw.2
  Current export version: 9
  $ qrelioctl getexportversion --verbose --verbose=-3 -f nic-1234-eth0-ostrel-sfw.2
  verbose level : 1
  portsift filter: nic-1234-eth0-ostrel-sfw.2
  Current export version: 9
  $ qrelioctl getexportversion -vx -f nic-1234-eth0-ostrel-sfw.2 > /dev/null
  [1]

Missing or malformed options.

  $ qrelioctl getexportversion
  ERROR: filter is not specified
  [1]
  $ qrelioctl getexportversion -f ''
  ERROR: filter is not specified
  [1]
  $ qrelioctl setexportversion -e 3
  ERROR: Filter name is not specified
  [1]
  $ qrelioctl setexportversion -f nic-1234-eth0-ostrel-sfw.2
  ERROR: Export version is not specified
  [1]
  $ qrelioctl setexportversion -f nic-1234-eth0-ostrel-sfw.2 -e 3x > /dev/null
  [1]
  $ qrelioctl setexportversion -f nic-1234-eth0-ostrel-sfw.2 -e 4294967296 > /dev/null
  [1]

A filter name is cut at 99 characters.

  $ qrelioctl getexportversion -f $(printf 'f%.0s' $(seq 120))
  ERROR: Failed to get export version: 2
  [1]
  $ qrelsim received 19 | sed -n '11p'
  0060: 66 66 66 00 70 44 04 c0 04 00 00 00 00 00 00 00

The module's status word: an unknown filter, or a status injected.

  $ qrelioctl getexportversion -f nic-none
  ERROR: Failed to get export version: 2
  [1]
  $ qrelioctl setexportversion -f nic-none -e 1
  ERROR: Failed to set export version: 2
  [1]
  $ qrelsim fault 19 status 3
  $ qrelioctl getexportversion -f nic-1234-eth0-ostrel-sfw.2
  ERROR: Failed to get export version: 3
  [1]
  $ qrelsim fault 19 status 3
  $ qrelioctl setexportversion -f nic-1234-eth0-ostrel-sfw.2 -e 1
  ERROR: Failed to set export version: 3
  [1]

The device call fails.

  $ qrelsim fault 19 errno 5
  $ qrelioctl getexportversion -f nic-1234-eth0-ostrel-sfw.2
  ERROR: ioctl cmd 19 failed on device 3: Input/output error
  [1]
  $ qrelsim fault 19 errno 22
  $ qrelioctl setexportversion -f nic-1234-eth0-ostrel-sfw.2 -e 1
  ERROR: ioctl cmd 19 failed on device 3: Invalid argument
  [1]
