createprofile, destroyprofile and getprofiles manage the service profiles of
filters.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/services.json"

Usage texts.

  $ qrelioctl createprofile -h
  Create a service profile for a filter.
  
  Usage: qrelioctl createprofile <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -p <string> : service profile id
      -i <string> : service instance id
      -v <string> : vendor template id
      -t <string> : vendor provided template id
      -h          : this help message
  $ qrelioctl destroyprofile -h
  Destroy a service profile for a filter.
  
  Usage: qrelioctl destroyprofile <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -h          : this help message
  $ qrelioctl getprofiles -h
  Get service profiles.
  
  Usage: qrelioctl getprofiles <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -h          : this help message
  $ qrelioctl getprofiles -i si-gre > /dev/null
  qrelioctl: invalid option -- 'i'
  [1]
  $ qrelioctl createprofile -x > /dev/null
  qrelioctl: invalid option -- 'x'
  [1]

The profiles of the host, all and by filter.

  $ qrelioctl getprofiles
  Num profiles = 1
  
  Profile Id                     : sp-1
  Instance Id                    : si-gre
  Filter Name                    : nic-1234-eth0-ostrel-sfw.2
  Vendor Template Id             : vt-1
  Vendor Provided Template Id    : vpt-1
  
  $ qrelioctl getprofiles -f nic-1234-eth0-ostrel-sfw.2
  Profile Id                     : sp-1
  Instance Id                    : si-gre
  Filter Name                    : nic-1234-eth0-ostrel-sfw.2
  Vendor Template Id             : vt-1
  Vendor Provided Template Id    : vpt-1
  

A profile created through the tool is listed by the next getprofiles.

  $ qrelioctl createprofile -f nic-1234-eth1-ostrel-sfw.2 -p sp-2 -i si-mac -v vt-2 -t vpt-2
  $ qrelioctl getprofiles
  Num profiles = 2
  
  Profile Id                     : sp-1
  Instance Id                    : si-gre
  Filter Name                    : nic-1234-eth0-ostrel-sfw.2
  Vendor Template Id             : vt-1
  Vendor Provided Template Id    : vpt-1
  
  Profile Id                     : sp-2
  Instance Id                    : si-mac
  Filter Name                    : nic-1234-eth1-ostrel-sfw.2
  Vendor Template Id             : vt-2
  Vendor Provided Template Id    : vpt-2
  
  $ qrelioctl getinstances -i si-mac | sed -n 4p
  Ref Count                : 1

Create needs -i, -p and -f; destroy needs -f and refuses -i and -p.

  $ qrelioctl createprofile -f nic-1 -p sp > /dev/null
  [1]
  $ qrelioctl createprofile -f nic-1 -i si > /dev/null
  [1]
  $ qrelioctl createprofile -p sp -i si > /dev/null
  [1]
  $ qrelioctl destroyprofile -f nic-1234-eth1-ostrel-sfw.2 -p sp-2
  Destroy a service profile for a filter.
  
  Usage: qrelioctl destroyprofile <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -h          : this help message
  [1]
  $ qrelioctl destroyprofile -f nic-1234-eth1-ostrel-sfw.2 -i si-mac > /dev/null
  [1]
  $ qrelioctl destroyprofile > /dev/null
  [1]
  $ qrelioctl destroyprofile -f nic-1234-eth1-ostrel-sfw.2 -v any -t any
  $ qrelioctl getprofiles -f nic-1234-eth1-ostrel-sfw.2
  ERROR: no service profile for filter nic-1234-eth1-ostrel-sfw.2
  [1]

Field lengths at their limits are taken, one past refused.

  $ qrelioctl createprofile -f $(printf 'f%.0s' $(seq 100)) -p sp -i si-mac
  ERROR: invalid filter name ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
  [1]
  $ qrelioctl createprofile -f f -p $(printf 'p%.0s' $(seq 32)) -i si-mac
  ERROR: invalid profile id pppppppppppppppppppppppppppppppp
  [1]
  $ qrelioctl createprofile -f f -p sp -i $(printf 'i%.0s' $(seq 32))
  ERROR: invalid instance id iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii
  [1]
  $ qrelioctl createprofile -f f -p sp -i si-mac -v $(printf 'v%.0s' $(seq 65))
  ERROR: invalid vendor template id vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv
  [1]
  $ qrelioctl createprofile -f f -p sp -i si-mac -t $(printf 't%.0s' $(seq 65))
  ERROR: invalid vendor provided template id ttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttt
  [1]
  $ qrelioctl getprofiles -f $(printf 'f%.0s' $(seq 100))
  ERROR: invalid filter name ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
  [1]
  $ qrelioctl createprofile -f $(printf 'f%.0s' $(seq 99)) -p $(printf 'p%.0s' $(seq 31)) -i si-mac -v $(printf 'v%.0s' $(seq 63)) -t $(printf 't%.0s' $(seq 63))
  $ qrelioctl getprofiles -f $(printf 'f%.0s' $(seq 99))
  Profile Id                     : ppppppppppppppppppppppppppppppp
  Instance Id                    : si-mac
  Filter Name                    : fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
  Vendor Template Id             : vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv
  Vendor Provided Template Id    : ttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttt
  

The record travels as laid out: ids at 0 and 32, the filter at 64, the
templates at 164 and 228, 292 bytes in all.

  $ qrelioctl createprofile -f nic-9 -p sp-9 -i si-mac -v vt-9 -t vpt-9
  $ qrelsim received 8 | sed -n '2p' | cut -c1-41
  0000: 08 00 00 00 00 00 00 00 24 01 00 00
  $ qrelsim received 8 | sed -n '4,5p;7p;9p;15p;19p;23p'
  block (292 bytes)
  0000: 73 70 2d 39 00 00 00 00 00 00 00 00 00 00 00 00
  0020: 73 69 2d 6d 61 63 00 00 00 00 00 00 00 00 00 00
  0040: 6e 69 63 2d 39 00 00 00 00 00 00 00 00 00 00 00
  00a0: 00 00 00 00 76 74 2d 39 00 00 00 00 00 00 00 00
  00e0: 00 00 00 00 76 70 74 2d 39 00 00 00 00 00 00 00
  0120: 00 00 00 00

The module refuses what it cannot do.

  $ qrelioctl createprofile -f nic-9 -p sp-9 -i si-mac
  ERROR: ioctl cmd 8 failed on device 3: File exists
  [1]
  $ qrelioctl createprofile -f nic-10 -p sp-10 -i si-none
  ERROR: ioctl cmd 8 failed on device 3: No such file or directory
  [1]
  $ qrelioctl destroyprofile -f nic-none
  ERROR: ioctl cmd 10 failed on device 3: No such file or directory
  [1]

No profiles, and a filter without one.

  $ sim_load "$HOSTS/empty.json"
  $ qrelioctl getprofiles
  Num profiles = 0
  
  $ qrelioctl getprofiles -f nic-1234-eth0-ostrel-sfw.2
  ERROR: no service profile for filter nic-1234-eth0-ostrel-sfw.2
  [1]
  $ sim_load "$HOSTS/services.json"

Counts beyond the buffer or beyond 32 bits; names without a NUL.

  $ qrelsim fault 12 count 99
  $ qrelioctl getprofiles | grep -c 'Profile Id'
  1
  $ qrelsim fault 11 count 20000000
  $ qrelioctl getprofiles
  Num profiles = 20000000
  
  ERROR: no memory for 20000000 profiles: Value too large for defined data type
  [1]
  $ qrelsim fault 12 nonul
  $ qrelioctl getprofiles | sed -n 5p | wc -c
  134

The device call fails on each request.

  $ for r in 8 10 11 12; do qrelsim fault $r errno 5; done
  $ qrelioctl createprofile -f a -p b -i si-mac
  ERROR: ioctl cmd 8 failed on device 3: Input/output error
  [1]
  $ qrelioctl destroyprofile -f a
  ERROR: ioctl cmd 10 failed on device 3: Input/output error
  [1]
  $ qrelioctl getprofiles
  ERROR: ioctl cmd 11 failed on device 3: Input/output error
  [1]
  $ qrelioctl getprofiles -f a
  ERROR: ioctl cmd 12 failed on device 3: Input/output error
  [1]
