addfilter finds the virtual machine whose cartel id is the world id in the
kernel's system-information tree, then creates and activates a filter on it.

  $ . "$TESTDIR/lib.sh"

Without a hypervisor the system-call interface check fails and ends the
command; deletefilter, which needs no lookup, reports its first call.

  $ qrelioctl addfilter -w 1234 -v 1 -f 3 -a ostrel-sfw
  Error during version check: Failed to get zukernel version: 0xffffffff
  [255]
  $ qrelioctl deletefilter -w 1234 -v 1 -f 3 -a ostrel-sfw
  ERROR: failed to delete filter: -1
  [1]

  $ sim_start "$HOSTS/sysinfo.json"

The machine of world 1234 gets the filter; nothing is printed, and the
filter shows once it is active.

  $ qrelioctl addfilter -w 1234 -v 1 -f 3 -a ostrel-sfw
  $ qrelioctl getfilters | grep 'Filter Name'
  Filter Name              : nic-1234-eth0-ostrel-sfw.2
  Filter Name              : nic-1234-eth1-ostrel-sfw.3

No machine has cartel id 5: nothing is created, nothing printed, status 0.

  $ qrelioctl addfilter -w 5 -v 0 -f 1 -a ostrel-sfw
  $ qrelioctl getfilters | grep -c 'Filter Name'
  2

Filter parameters and the failure policy travel with the filter.

  $ qrelioctl addfilter -w 2345 -v 0 -f 4 -a tapwalk-agent -o 1 -0 mode=inline -1 depth=3
  $ qrelioctl getfilters -a tapwalk-agent | grep 'Filter Name'
  Filter Name              : nic-2345-eth0-tapwalk-agent.4

Two machines with the cartel id: both are found, and the hypervisor refuses
the second filter on the same vNIC slot; the first stays.

  $ sim_load "$HOSTS/shared-cartel.json"
  $ qrelioctl addfilter -w 1234 -v 1 -f 3 -a ostrel-sfw
  ERROR: failed to create filter: 17
  [1]
  $ qrelioctl getfilters | grep 'Filter Name'
  Filter Name              : nic-1234-eth0-ostrel-sfw.2
  Filter Name              : nic-1234-eth1-ostrel-sfw.3

A failed create is not activated; a failed activation leaves the filter
created but not active, so it is not listed.

  $ sim_load "$HOSTS/sysinfo.json"
  $ qrelsim fault --device hv 0x43e status 5
  $ qrelioctl addfilter -w 1234 -v 1 -f 3 -a ostrel-sfw
  ERROR: failed to create filter: 5
  [1]
  $ qrelsim fault --device hv 0x43d status 6
  $ qrelioctl addfilter -w 1234 -v 1 -f 3 -a ostrel-sfw
  ERROR: failed to activate filter: 6
  [1]
  $ qrelioctl getfilters | grep 'Filter Name'
  Filter Name              : nic-1234-eth0-ostrel-sfw.2

Each failing system-information step stops the command with its own message.

  $ qrelsim fault --device hv 0x4AD status 0xbad0014
  $ qrelioctl addfilter -w 1234 -v 1 -f 5 -a ostrel-sfw
  ERROR: no memory for KIQ instance list
  [1]
  $ qrelsim fault --device hv 0x4AD count 500
  $ qrelioctl addfilter -w 1234 -v 1 -f 5 -a ostrel-sfw
  ERROR: no memory for KIQ instance list
  [1]
  $ sim_load "$HOSTS/no-group-info.json"
  $ qrelioctl addfilter -w 1234 -v 1 -f 5 -a ostrel-sfw
  ERROR: failed to get vm group info
  [1]
  $ sim_load "$HOSTS/no-cartel.json"
  $ qrelioctl addfilter -w 1234 -v 1 -f 5 -a ostrel-sfw
  ERROR: failed to get vm cartel id
  [1]

Kernel definitions that differ from the library's: both build dates are
printed, the node ids are remapped, and the filter is made.

  $ sim_load "$HOSTS/other-definitions.json"
  $ qrelioctl addfilter -w 2345 -v 0 -f 3 -a ostrel-sfw
  KIQ build date : Nov 30 2026 08:15:00, Tovrik build date : [A-Z][a-z]{2} [ 0-9]\d \d{4} \d\d:\d\d:\d\d (re)
  $ qrelioctl getfilters | grep 'Filter Name'
  Filter Name              : nic-1234-eth0-ostrel-sfw.2
  Filter Name              : nic-2345-eth0-ostrel-sfw.3
  $ qrelsim fault --device hv 0x43e status 5
  $ qrelioctl addfilter -w 2345 -v 0 -f 4 -a ostrel-sfw
  KIQ build date : Nov 30 2026 08:15:00, Tovrik build date : [A-Z][a-z]{2} [ 0-9]\d \d{4} \d\d:\d\d:\d\d (re)
  ERROR: failed to create filter: 5
  [1]

A kernel whose system-call interface differs ends the command at once.

  $ qrelsim fault --device hv 0x400 status 3
  $ qrelioctl addfilter -w 2345 -v 0 -f 6 -a ostrel-sfw
  Error during version check: Failed to get zukernel version: 0x3
  [255]
  $ qrelsim fault --device hv 0x400 errno 1
  $ qrelioctl addfilter -w 2345 -v 0 -f 6 -a ostrel-sfw
  Error during version check: Failed to get zukernel version: Operation not permitted (running as non-root?)
  [255]

On a mock-up host the interface is not checked at all.

  $ mkdir -p /etc/ostrel/corvd && touch /etc/ostrel/corvd/mockupKobHost.txt
  $ qrelsim fault --device hv 0x400 status 3
  $ qrelioctl addfilter -w 2345 -v 0 -f 6 -a ostrel-sfw
  KIQ build date : Nov 30 2026 08:15:00, Tovrik build date : [A-Z][a-z]{2} [ 0-9]\d \d{4} \d\d:\d\d:\d\d (re)
  $ rm /etc/ostrel/corvd/mockupKobHost.txt
  $ qrelsim clear-faults

With more machines than the first list holds, the list grows until the
kernel's answer fits; the last machine is found.

  $ sim_load "$HOSTS/twenty-vms.json"
  $ qrelioctl addfilter -w 3019 -v 0 -f 2 -a ostrel-sfw
  $ qrelioctl getfilters | grep 'Filter Name'
  Filter Name              : nic-3019-eth0-ostrel-sfw.2

Options: the parameters must fill their slots from 0 on, at most 16; the
policy is 0 or 1; world, vNIC, filter and agent are required.

  $ qrelioctl addfilter -w 1 -v 0 -f 1 -a a -1 x
  ERROR: missing param 0
  [1]
  $ qrelioctl addfilter -w 1 -v 0 -f 1 -a a -0 x -0 y
  ERROR: missing param 1
  [1]
  $ qrelioctl addfilter -w 1 -v 0 -f 1 -a a $(for i in $(seq 17); do printf -- '-0 p '; done)
  ERROR: too many filter parameters: 17, at most 16
  [1]
  $ qrelioctl addfilter -w 1 -v 0 -f 1 -a a -o 2 | head -3
  Create or destroy a filter.
  
  Usage: qrelioctl addfilter <options>
  $ qrelioctl addfilter -w 1 -v 0 -f 1 -a a -o 2 >/dev/null
  [1]
  $ qrelioctl addfilter -w 1 -v 0 -f 1 >/dev/null
  [1]
  $ qrelioctl addfilter -w 1 -v 0 -f 1 -a $(printf 'a%.0s' $(seq 100))
  ERROR: invalid agent name aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa (no-eol)
  [1]
  $ qrelioctl addfilter -h
  Create or destroy a filter.
  
  Usage: qrelioctl addfilter <options>
      -w <number> : world id
      -v <number> : vnic index
      -f <number> : filter index
      -a <string> : agent name, default agent is ostrel-sfw
      -o <number> : on failure policy, must be 0 or 1
      -0 <string> : filter parameters
     ... <string> : filter parameters
      -9 <string> : filter parameters
      -A <string> : filter parameters
     ... <string> : filter parameters
      -F <string> : filter parameters
      -h          : this help message
