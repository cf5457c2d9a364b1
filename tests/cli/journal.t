The simulated host's journal lists every device request and hypervisor call
it received since the last load, in order, with what it answered.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/sysinfo.json"

A fresh host has received nothing.

  $ sim_journal

addfilter checks the system-information interface and definitions, lists the
machines and reads each one's group information and cartel id; the filter is
created and activated on the machine whose cartel id is the world id, before
the walk goes on to the next machine.

  $ qrelioctl addfilter -w 1234 -v 1 -f 3 -a ostrel-sfw
  $ sim_journal
  hv 0x400 buffers 4 -> status 0
  hv 0x4ae buffers 33,21 -> status 0
  hv 0x4ad buffers 704,704 -> status 0
  hv 0x4aa buffers 704,2308 -> status 0
  hv 0x4aa buffers 704,4 -> status 0
  hv 0x43e world 1234 buffers 48 -> status 0
  hv 0x43d world 1234 -> status 0
  hv 0x4aa buffers 704,2308 -> status 0
  hv 0x4aa buffers 704,4 -> status 0

The hypervisor form of received shows the last call of a number: its values
and the buffers it carried.

  $ qrelsim received --device hv 0x43e
  arg0 value 1234
  arg1 value 1
  arg2 value 3
  arg3 in (48 bytes)
  0000: 6f 73 74 72 65 6c 2d 73 66 77 00 00 00 00 00 00
  0010: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
  0020: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
  $ qrelsim received --device hv 0x43d
  arg0 value 1234
  arg1 value 1
  arg2 value 3
  $ qrelsim received --device hv 0x43c
  qrelsim: no call 0x43c received
  [1]

A load starts the journal afresh. A command refused on its options, or on a
name too long, sends nothing.

  $ qrelsim load "$HOSTS/sysinfo.json"
  $ sim_journal
  $ qrelioctl addfilter -w 1234 -v 1 -f 3 -x >/dev/null
  qrelioctl: invalid option -- 'x'
  [1]
  $ qrelioctl createagent -a $(printf 'a%.0s' $(seq 100)) 2>/dev/null
  [1]
  $ qrelioctl getexportversion
  ERROR: filter is not specified
  [1]
  $ sim_journal

getfilters counts, then lists; a count the device refuses ends it there.

  $ qrelioctl getfilters >/dev/null
  $ qrelsim fault 0x14 errno 5
  $ qrelioctl getfilters
  ERROR: ioctl cmd 20 failed on device 3: Input/output error
  [1]
  $ sim_journal
  qrel 20 length 116 block 116 buffers 0 -> status 0
  qrel 21 length 116 block 116 buffers 642 -> status 0
  qrel 20 length 116 block 116 buffers 0 -> error 5

A name that is not UTF-8 is kept as the module got it; show replaces what is
not UTF-8 and the host serves on.

  $ qrelsim load "$HOSTS/sysinfo.json"
  $ qrelioctl createagent -a $'bad\xff'
  $ qrelsim show | grep -o '"bad[^"]*"' | od -An -c
     "   b   a   d 357 277 275   "  \n
  $ sim_journal
  qrel 23 length 100 block 100 -> status 0

A host file whose integer field holds a float, or a number out of its range,
is refused with the field named; the host keeps its state.

  $ printf '{"vms": [{"worldId": 1e30, "uuid": "00112233445566778899aabbccddeeff"}]}' >float.json
  $ qrelsim load float.json
  qrelsim: cannot load host description: vms[0]: field 'worldId' must be a whole number from 0 to 4294967295
  [1]
  $ printf '{"vms": [{"worldId": 1, "uuid": "00112233445566778899aabbccddeeff", "vnics": [{"filters": [{"hash": 65536}]}]}]}' >range.json
  $ qrelsim load range.json
  qrelsim: cannot load host description: vms[0].vnics[0].filters[0]: field 'hash' must be a whole number from 0 to 65535
  [1]
  $ qrelioctl getfilters | grep 'Filter Name'
  Filter Name              : nic-1234-eth0-ostrel-sfw.2

The host file seeds the system-information interface checksum: a mismatch
ends addfilter at the check, before anything else is sent.

  $ printf '{"interfaceChecksum": 305419896}' >checksum.json
  $ qrelsim load checksum.json
  $ qrelioctl addfilter -w 1234 -v 1 -f 3 -a ostrel-sfw
  Error during version check: The system call API checksum does not match (0x12345678 [kernel] != 0x94befc51 [user]).
  [255]
  $ sim_journal
  hv 0x400 buffers 4 -> status 0

And a service instance's deletion mark.

  $ printf '{"serviceInstances": [{"id": "si-1", "markedForDeletion": true}]}' >marked.json
  $ qrelsim load marked.json
  $ qrelioctl getinstances | grep Deletion
  Mark for Deletion        : 1
