setfilterflags sets a filter's flow collection flags (request 27);
clearfilterstat zeroes its statistics (request 34).

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/flows.json"
  $ F=nic-1002672-eth0-ostrel-sfw.2

  $ qrelioctl setfilterflags -h
  Set flow collection flag setting for a filter.
  
  Usage: qrelioctl setfilterflags <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -p          : Turn off L2 Pass Flows
      -d          : Turn off L2 Drop Flows
      -D          : Turn off L3 Drop Flows
      -I          : Turn off L3 Inactive Flows
      -A          : Turn off L3 Active Flows
      -a          : Turn off All Flows
      -G          : Override global flags
      -h          : this help message
      empty option: turn on all flows
  $ qrelioctl clearfilterstat --help
  Clear statistics for a filter.
  
  Usage: qrelioctl clearfilterstat <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -v<number>  : enable verbose log
      -h          : this help message
  $ qrelioctl setfilterflags -x > /dev/null
  qrelioctl: invalid option -- 'x'
  [1]

-a and -G send 0x60 and show in getfilters; only -f sends 0, every flow on;
each option sets its own bit.

  $ qrelioctl setfilterflags -f $F -a -G
  $ qrelioctl getfilters | sed -n '1,13p'
  
  Filter Name              : nic-1002672-eth0-ostrel-sfw.2
  VM UUID                  : 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f
  VNIC Index               : 0
  Filter Hash              : 0
  Flow Collection Flags   
     L2 Pass Flows         : On    
     L2 Drop Flows         : On    
     L3 Drop Flows         : On    
     L3 Inactive Flows     : On    
     L3 Active Flows       : On    
     All Flows             : Off   
     Global override       : On    
  $ qrelsim received 27 | sed -n '2p;4,5p;11p' | cut -c1-41
  0000: 1b 00 00 00 00 00 00 00 74 00 00 00
  block (116 bytes)
  0000: 6f 73 74 72 65 6c 2d 73 66 77 00 00
  0060: 00 00 00 00 00 00 00 00 82 02 00 00
  $ qrelsim received 27 | sed -n '13,14p;41,42p'
  buffer0 (642 bytes)
  0000: 6e 69 63 2d 31 30 30 32 36 37 32 2d 65 74 68 30
  01b0: 00 00 00 00 60 00 00 00 00 00 00 00 00 00 00 00
  01c0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
  $ qrelioctl setfilterflags -p -d -D -I -A -f $F; qrelsim show | grep -m1 flowFlags
        "flowFlags": 31,
  $ qrelioctl setfilterflags -f $F; qrelsim show | grep -m1 flowFlags
        "flowFlags": 0,
  $ qrelioctl getfilters | sed -n '1,6p'
  
  Filter Name              : nic-1002672-eth0-ostrel-sfw.2
  VM UUID                  : 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f
  VNIC Index               : 0
  Filter Hash              : 0
  

An unknown filter, a name without an agent or too long for its field, no
filter, and an injected errno or status.

  $ qrelioctl setfilterflags -f nic-1002672-eth5-ostrel-sfw.2 -a
  ERROR: failed to find filter in kernel: nic-1002672-eth5-ostrel-sfw.2
  [1]
  $ qrelioctl setfilterflags -f nic-1002672-eth0 -a
  ERROR: failed to read agent name from filter nic-1002672-eth0
  [1]
  $ qrelioctl setfilterflags -f nic-1002672-eth0-$(printf 'x%.0s' $(seq 90)).2
  ERROR: invalid filter name nic-1002672-eth0-xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.2
  [1]
  $ qrelioctl setfilterflags -a
  ERROR: filter is missing.
  Set flow collection flag setting for a filter.
  
  Usage: qrelioctl setfilterflags <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -p          : Turn off L2 Pass Flows
      -d          : Turn off L2 Drop Flows
      -D          : Turn off L3 Drop Flows
      -I          : Turn off L3 Inactive Flows
      -A          : Turn off L3 Active Flows
      -a          : Turn off All Flows
      -G          : Override global flags
      -h          : this help message
      empty option: turn on all flows
  [1]
  $ qrelsim fault 27 errno 22; qrelioctl setfilterflags -f $F -a
  ERROR: ioctl cmd 27 failed on device 3: Invalid argument
  [1]
  $ qrelsim fault 27 status 2; qrelioctl setfilterflags -f $F -a; echo "exit $?"
  exit 0

clearfilterstat zeroes what getfilters -s shows; without -f it says only
that; -v is taken and changes nothing.

  $ qrelioctl getfilters -s | sed -n '7,10p'
     Total packets         : 10 20
     Total time (us)       : 1000 2000
     Rate (us/pkt)         : 100 100
     Rate (pkt/s)          : 10000 10000
  $ qrelioctl clearfilterstat -v3 --filter $F
  $ qrelsim received 34 | sed -n '2p;4,5p' | cut -c1-41
  0000: 22 00 00 00 00 00 00 00 64 00 00 00
  block (100 bytes)
  0000: 6e 69 63 2d 31 30 30 32 36 37 32 2d
  $ qrelioctl getfilters -s | sed -n '7,10p'
     Total packets         : 0 0
     Total time (us)       : 0 0
     Rate (us/pkt)         : 0 0
     Rate (pkt/s)          : 0 0
  $ qrelioctl clearfilterstat
  ERROR: filter is missing.
  [1]
  $ qrelioctl clearfilterstat -f nic-1002672-eth5-ostrel-sfw.2
  ERROR: failed to find filter in kernel: nic-1002672-eth5-ostrel-sfw.2
  [1]
  $ qrelsim fault 34 errno 2; qrelioctl clearfilterstat -f $F
  ERROR: ioctl cmd 34 failed on device 3: No such file or directory
  [1]
