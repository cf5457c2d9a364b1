getfilters lists the filters the kernel module holds.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/two-agents.json"

Every agent's filters, without statistics; flow flags 0x40 print "On" for
every flow kind and for the global override; no flag block for flags 0.

  $ qrelioctl getfilters
  
  Filter Name              : nic-1234-eth0-ostrel-sfw.2
  VM UUID                  : 00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff
  VNIC Index               : 0
  Filter Hash              : 7
  
  Filter Name              : nic-1234-eth3-ostrel-sfw.2
  VM UUID                  : 00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff
  VNIC Index               : 3
  Service Profile          : sp-1
  Filter Hash              : 8
  Flow Collection Flags   
     L2 Pass Flows         : On    
     L2 Drop Flows         : On    
     L3 Drop Flows         : On    
     L3 Inactive Flows     : On    
     L3 Active Flows       : On    
     All Flows             : On    
     Global override       : On    
  
  Filter Name              : nic-1234-eth3-other-agent.5
  VM UUID                  : 00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff
  VNIC Index               : 3
  Filter Hash              : 9
  Flow Collection Flags   
     L2 Pass Flows         : Off   
     L2 Drop Flows         : On    
     L3 Drop Flows         : On    
     L3 Inactive Flows     : On    
     L3 Active Flows       : On    
     All Flows             : On    
     Global override       : Off   

One agent, named in any case.

  $ qrelioctl getfilters -a OTHER-AGENT | head -3
  
  Filter Name              : nic-1234-eth3-other-agent.5
  VM UUID                  : 00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff

With statistics; a rate whose divisor is 0 prints 0.

  $ qrelioctl getfilters -a ostrel-sfw -s | sed -n '1,14p'
  
  Filter Name              : nic-1234-eth0-ostrel-sfw.2
  VM UUID                  : 00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff
  VNIC Index               : 0
  Filter Hash              : 7
  Basic Stats
     Total packets         : 10 0
     Total time (us)       : 1000 0
     Rate (us/pkt)         : 100 0
     Rate (pkt/s)          : 10000 0
     Total Slow packets    : 0 0
     Total Slow time (us)  : 0 0
     Slow Rate (us/pkt)    : 0 0
     Slow Rate (pkt/s)     : 0 0

An agent name of 100 characters is refused.

  $ qrelioctl getfilters -a $(printf 'a%.0s' $(seq 100))
  ERROR: invalid agent name aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
  [1]

An unknown option prints the usage and fails.

  $ qrelioctl getfilters -a x -z 2>/dev/null | grep Usage
  Usage: qrelioctl getfilters <options>
  $ qrelioctl getfilters -x
  qrelioctl: invalid option -- 'x'
  Get all available filters in system.
  
  Usage: qrelioctl getfilters <options>
      -a <string> : agent name, default agent is ostrel-sfw
      -s          : print statistics
      -h          : this help message
  [1]

No filter for the agent: the agent is named; without -a the text is empty.

  $ qrelioctl getfilters -a nobody
  ERROR: there is no filter for agent nobody
  [1]
  $ sim_load "$HOSTS/empty.json"
  $ qrelioctl getfilters
  ERROR: there is no filter for agent 
  [1]
  $ sim_load "$HOSTS/two-agents.json"

The kernel answers a non-zero status to the count, then to the list.

  $ qrelsim fault 0x14 status 22
  $ qrelioctl getfilters
  ERROR: ioctl failed to get filter count: 22
  [1]
  $ qrelsim fault 0x15 status -5
  $ qrelioctl getfilters
  ERROR: ioctl failed to get filters: -5
  [1]

A count whose record size overflows 32 bits is refused before allocating.

  $ qrelsim fault 0x14 count 6700000
  $ qrelioctl getfilters
  ERROR: invalid filter count: 6700000
  [1]

The list claims more filters than the buffer holds: only what fits is read.

  $ qrelsim fault 0x15 count 4000
  $ qrelioctl getfilters -a other-agent
  
  Filter Name              : nic-1234-eth3-other-agent.5
  VM UUID                  : 00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff
  VNIC Index               : 3
  Filter Hash              : 9
  Flow Collection Flags   
     L2 Pass Flows         : Off   
     L2 Drop Flows         : On    
     L3 Drop Flows         : On    
     L3 Inactive Flows     : On    
     L3 Active Flows       : On    
     All Flows             : On    
     Global override       : Off   

Names without their NUL are cut at the field's width.

  $ qrelsim fault 0x15 nonul
  $ qrelioctl getfilters > out
  $ head -3 out | cut -c1-60
  
  Filter Name              : nic-1234-eth0-ostrel-sfw.2xxxxxxx
  VM UUID                  : 00 11 22 33 44 55 66 77-88 99 aa 
  $ sed -n 2p out | wc -c
  128

The device call itself fails.

  $ qrelsim fault 0x15 errno 5
  $ qrelioctl getfilters
  ERROR: ioctl cmd 21 failed on device 3: Input/output error
  [1]
