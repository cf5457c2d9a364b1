deletefilter destroys a filter and deactivates it, without looking at the
system-information tree.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/sysinfo.json"

The filter of world 1234, vNIC 0, slot 2 goes away; the agent option is
required but not sent.

  $ qrelioctl deletefilter -w 1234 -v 0 -f 2 -a any-agent
  $ qrelioctl getfilters
  ERROR: there is no filter for agent 
  [1]

A filter that does not exist cannot be destroyed.

  $ qrelioctl deletefilter -w 1234 -v 0 -f 2 -a any-agent
  ERROR: failed to delete filter: 2
  [1]

A failed deactivation leaves the filter destroyed but still listed; the
command can be run again.

  $ qrelioctl addfilter -w 2345 -v 0 -f 3 -a ostrel-sfw
  $ qrelsim fault --device hv 0x43d status 6
  $ qrelioctl deletefilter -w 2345 -v 0 -f 3 -a ostrel-sfw
  ERROR: failed to deactivate filter: 6
  [1]
  $ qrelioctl getfilters | grep 'Filter Name'
  Filter Name              : nic-2345-eth0-ostrel-sfw.3
  $ qrelioctl deletefilter -w 2345 -v 0 -f 3 -a ostrel-sfw
  $ qrelioctl getfilters 2>&1 | grep -c 'Filter Name'
  0
  [1]

A failed destroy stops before the deactivation.

  $ qrelsim fault --device hv 0x43e errno 16
  $ qrelioctl deletefilter -w 2345 -v 0 -f 3 -a ostrel-sfw
  ERROR: failed to delete filter: -1
  [1]

Without -a the usage is printed, although the agent is not sent.

  $ qrelioctl deletefilter -w 1234 -v 0 -f 2 | head -3
  Create or destroy a filter.
  
  Usage: qrelioctl deletefilter <options>
  $ qrelioctl deletefilter -w 1234 -v 0 -f 2 >/dev/null
  [1]
