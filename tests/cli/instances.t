createinstance, replaceinstance, destroyinstance and getinstances manage the
module's service instances.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/services.json"

Usage texts; -s and -f are taken but not shown.

  $ qrelioctl createinstance -h
  Create a service instance.
  
  Usage: qrelioctl createinstance <options>
      -i <string> : service instance id
      -n <string> : service name
      -d <number> : deploy type, 1 (HOKE), 2 (GUXNET3), 3 (L2),
                    or 4 (L3)
      -t <string> : transport specification
         transport is '=' separated string and its first token
         defines the transport protocol in number, and the rest
         of string defines the options for the protocol:
         1: HOKE, no option
         2: GUXNET3, no option
         3: MACRED, 3=addrstr=dgtmac=flipdir
         4: GRE, 4=addrstr=key=flags=encapProto=gtmac=flipdir
         11: NONE, no option
      -h          : this help message
  $ qrelioctl replaceinstance -h | head -1
  Replace a service instance.
  $ qrelioctl destroyinstance -h | head -1
  Destroy a service instance.
  $ qrelioctl getinstances -h
  Get service instances.
  
  Usage: qrelioctl getinstances <options>
      -i <string> : service instance id
      -h          : this help message
  $ qrelioctl getinstances -x > /dev/null
  qrelioctl: invalid option -- 'x'
  [1]
  $ qrelioctl createinstance -q > out 2>&1; echo "exit $?"; head -3 out
  exit 1
  qrelioctl: invalid option -- 'q'
  Create a service instance.
  

The instances of the host: a GRE and a MAC-redirect transport, each printed
with its own fields; the module counts the profiles that name an instance.

  $ qrelioctl getinstances
  Num instances = 2
  
  Instance Id              : si-gre
  Name                     : inspect
  Deployment Type          : 4
  Ref Count                : 1
  Mark for Deletion        : 0
  -- Transport --
  Protocol                 : 4
  Address Str              : 10.0.0.9
  GRE key                  : 5
  GRE Flags                : 0
  GRE Encap Protocol       : 25944
  GRE Gtway Mac            : 00:50:56:01:02:03
  GRE Flip dir             : 1
  
  Instance Id              : si-mac
  Name                     : redirect
  Deployment Type          : 3
  Ref Count                : 0
  Mark for Deletion        : 0
  -- Transport --
  Protocol                 : 3
  Address Str              : 10.0.0.7
  MACRED Gtway Mac         : 00:50:56:0a:0b:0c
  MACRED Flip dir          : 1
  

A GRE instance with an encapsulation protocol in hex, then listed by id.

  $ qrelioctl createinstance -i si-new -n firewall -d 9 -s 15 -f -t 4=192.168.7.1=5=0=0x6558=00:50:56:aa:bb:cc=1
  $ qrelioctl getinstances -i si-new
  Instance Id              : si-new
  Name                     : firewall
  Deployment Type          : 9
  Ref Count                : 0
  Mark for Deletion        : 0
  -- Transport --
  Protocol                 : 4
  Address Str              : 192.168.7.1
  GRE key                  : 5
  GRE Flags                : 0
  GRE Encap Protocol       : 25944
  GRE Gtway Mac            : 00:50:56:aa:bb:cc
  GRE Flip dir             : 1
  

What the module received for that create: header command word 1 and length
293; the GRE key, flags and encapsulation protocol at 248, 252 and 256, the
gateway MAC at 260 and the flip direction in the last byte, 292.

  $ qrelsim received 1 | sed -n '2p' | cut -c1-41
  0000: 01 00 00 00 00 00 00 00 25 01 00 00
  $ qrelsim received 1 | sed -n '4,5p;11,12p;20,23p'
  block (293 bytes)
  0000: 73 69 2d 6e 65 77 00 00 00 00 00 00 00 00 00 00
  0060: 0f 00 00 00 09 00 00 00 00 00 00 00 00 00 00 00
  0070: 01 00 00 00 04 00 00 00 31 39 32 2e 31 36 38 2e
  00f0: 00 00 00 00 00 00 00 00 05 00 00 00 00 00 00 00
  0100: 58 65 00 00 30 30 3a 35 30 3a 35 36 3a 61 61 3a
  0110: 62 62 3a 63 63 00 00 00 00 00 00 00 00 00 00 00
  0120: 00 00 00 00 01

A MAC-redirect create puts its flip direction at 248 and its gateway MAC at
249 over the same bytes, and leaves the rest of them zero.

  $ qrelioctl createinstance -i si-mr -t 3=10.9.8.7=00:50:56:0d:0e:0f=1
  $ qrelsim received 1 | sed -n '12p;20,23p'
  0070: 00 00 00 00 03 00 00 00 31 30 2e 39 2e 38 2e 37
  00f0: 00 00 00 00 00 00 00 00 01 30 30 3a 35 30 3a 35
  0100: 36 3a 30 64 3a 30 65 3a 30 66 00 00 00 00 00 00
  0110: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
  0120: 00 00 00 00 00
  $ qrelioctl destroyinstance -i si-mr

MAC redirect written with doubled, leading and trailing '=' is the plain one;
a repeated -t replaces the earlier transport whole.

  $ qrelioctl replaceinstance -i si-new -t 4=1.1.1.1=7=7=7=ff:ff:ff:ff:ff:ff=1 -t ==3==10.9.8.7==00:50:56:0d:0e:0f==0==
  $ qrelioctl getinstances -i si-new > out && tail -5 out
  Protocol                 : 3
  Address Str              : 10.9.8.7
  MACRED Gtway Mac         : 00:50:56:0d:0e:0f
  MACRED Flip dir          : 0
  

Protocols without options say so; an instance without a transport record.

  $ qrelioctl createinstance -i si-hoke -t 1
  No options for HOKE.
  $ qrelioctl createinstance -i si-gux -t 2
  No options for GUXNET3.
  $ qrelioctl createinstance -i si-none -t 11
  No protocol.
  $ qrelioctl getinstances -i si-none > out && tail -3 out
  -- Transport --
  Protocol                 : 11
  
  $ qrelioctl getinstances | head -1
  Num instances = 6

Required options: create and replace need -i and -t, destroy -i only.

  $ qrelioctl createinstance -i si-x > /dev/null
  [1]
  $ qrelioctl replaceinstance -t 1 > /dev/null
  [1]
  $ qrelioctl destroyinstance -n name > /dev/null
  [1]
  $ qrelioctl destroyinstance -i si-hoke
  $ qrelsim received 3 | sed -n '5p;12,14p'
  0000: 73 69 2d 68 6f 6b 65 00 00 00 00 00 00 00 00 00
  0070: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
  0080: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
  0090: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00

Bad transport specifications.

  $ qrelioctl createinstance -i si-x -t ===
  ERROR: invalid transport specification
  [1]
  $ qrelioctl createinstance -i si-x -t 7=a
  ERROR: invalid protocol: 7
  [1]
  $ qrelioctl createinstance -i si-x -t gre=a
  ERROR: invalid transport specification
  [1]
  $ qrelioctl createinstance -i si-x -t 4=10.0.0.1
  ERROR: bad spec, expected proto=prec=addrstr=key=flags=encapProto=gtmac=flipdir
  [1]
  $ qrelioctl createinstance -i si-x -t 4=10.0.0.1=5=0=12x=mac=1
  ERROR: bad encap protocol 12x
  [1]
  $ qrelioctl createinstance -i si-x -t 4=10.0.0.1=5=0=12x
  ERROR: bad encap protocol 12x
  [1]
  $ qrelioctl createinstance -i si-x -t 4=10.0.0.1=five=0=0x800=mac=1
  ERROR: bad spec, expected proto=prec=addrstr=key=flags=encapProto=gtmac=flipdir
  [1]
  $ qrelioctl createinstance -i si-x -t 4=10.0.0.1=5=0=0x800=mac=256
  ERROR: bad spec, expected proto=prec=addrstr=key=flags=encapProto=gtmac=flipdir
  [1]
  $ qrelioctl createinstance -i si-x -t 3=10.0.0.1=mac
  ERROR: bad spec, expected proto=prec=addrstr=dgtmac=flipdir
  [1]
  $ qrelioctl createinstance -i si-x -t 3=10.0.0.1=mac=x
  ERROR: bad spec, expected proto=prec=addrstr=dgtmac=flipdir
  [1]

A token after the last one a transport reads is refused rather than ignored,
and nothing is sent; the GRE form of seven tokens above still passes.

  $ sent() { sim_journal | grep -c '^qrel 1 '; }
  $ before=$(sent)
  $ while IFS= read -r spec; do
  >   qrelioctl createinstance -i si-x -t "$spec" || echo "exit $?"
  > done <<'EOF'
  > 4=192.168.7.1=5=0=0x6558=00:50:56:aa:bb:cc=1=junk
  > 3=10.9.8.7=00:50:56:0d:0e:0f=1=junk
  > 1=junk
  > 2=0
  > 11=x
  > EOF
  ERROR: bad spec, expected proto=prec=addrstr=key=flags=encapProto=gtmac=flipdir
  exit 1
  ERROR: bad spec, expected proto=prec=addrstr=dgtmac=flipdir
  exit 1
  ERROR: invalid transport specification
  exit 1
  ERROR: invalid transport specification
  exit 1
  ERROR: invalid transport specification
  exit 1
  $ test "$(sent)" = "$before" && echo "nothing sent"
  nothing sent

Lengths and numbers at their limits and one past.

  $ qrelioctl createinstance -i $(printf 'i%.0s' $(seq 32)) -t 1
  ERROR: invalid instance id iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii
  [1]
  $ qrelioctl createinstance -i si-x -n $(printf 'n%.0s' $(seq 64)) -t 1
  ERROR: invalid instance name nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn
  [1]
  $ qrelioctl createinstance -i si-x -s 16 -t 1
  ERROR: invalid slot number, expected 0 to 15
  [1]
  $ qrelioctl createinstance -i si-x -s -1 -t 1
  ERROR: invalid slot number, expected 0 to 15
  [1]
  $ qrelioctl createinstance -i si-x -s 3x -t 1
  ERROR: invalid slot number, expected 0 to 15
  [1]
  $ qrelioctl createinstance -i si-x -d two -t 1 > /dev/null
  [1]
  $ qrelioctl createinstance -i $(printf 'i%.0s' $(seq 31)) -n $(printf 'n%.0s' $(seq 63)) -s 0 -t 11
  No protocol.
  $ qrelioctl getinstances -i $(printf 'i%.0s' $(seq 32))
  ERROR: invalid instance id iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii
  [1]
  $ qrelioctl getinstances -i $(printf 'i%.0s' $(seq 31)) | head -2
  Instance Id              : iiiiiiiiiiiiiiiiiiiiiiiiiiiiiii
  Name                     : nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn

An instance that a profile names is only marked by destroy; it goes with
the last profile.

  $ qrelioctl destroyinstance -i si-gre
  $ qrelioctl getinstances -i si-gre | sed -n '4,5p'
  Ref Count                : 1
  Mark for Deletion        : 1
  $ qrelioctl destroyprofile -f nic-1234-eth0-ostrel-sfw.2
  $ qrelioctl getinstances -i si-gre
  ERROR: no service instance si-gre
  [1]

The module refuses what it cannot do.

  $ qrelioctl createinstance -i si-mac -t 1
  No options for HOKE.
  ERROR: ioctl cmd 1 failed on device 3: File exists
  [1]
  $ qrelsim fault 2 errno 2
  $ qrelioctl replaceinstance -i si-gone -t 1
  No options for HOKE.
  ERROR: ioctl cmd 2 failed on device 3: No such file or directory
  [1]
  $ qrelioctl destroyinstance -i si-gone
  ERROR: ioctl cmd 3 failed on device 3: No such file or directory
  [1]

No instances: the count alone, no second request.

  $ sim_load "$HOSTS/empty.json"
  $ qrelioctl getinstances
  Num instances = 0
  
  $ qrelsim received 5
  qrelsim: no request 5 received
  [1]
  $ sim_load "$HOSTS/services.json"

A count the module answers larger than the buffer: only what was fetched is
printed.  A count whose size overflows is refused before allocating.

  $ qrelsim fault 5 count 1000
  $ qrelioctl getinstances | grep -c 'Instance Id'
  2
  $ qrelsim fault 4 count 20000000
  $ qrelioctl getinstances
  Num instances = 20000000
  
  ERROR: no memory for 20000000 instances: Value too large for defined data type
  [1]
  $ qrelsim fault 5 count 7
  $ qrelioctl getinstances -i si-mac | head -2
  Instance Id              : si-mac
  Name                     : redirect

Ids and names that fill their fields without a NUL are cut at the field.

  $ qrelsim fault 5 nonul
  $ qrelioctl getinstances -i si-mac | head -2
  Instance Id              : si-macxxxxxxxxxxxxxxxxxxxxxxxxxx
  Name                     : redirectxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx

The device call fails on each request.

  $ for r in 1 2 3 4 5; do qrelsim fault $r errno 5; done
  $ qrelioctl createinstance -i a -t 1 > /dev/null
  ERROR: ioctl cmd 1 failed on device 3: Input/output error
  [1]
  $ qrelioctl replaceinstance -i a -t 1 > /dev/null
  ERROR: ioctl cmd 2 failed on device 3: Input/output error
  [1]
  $ qrelioctl destroyinstance -i a
  ERROR: ioctl cmd 3 failed on device 3: Input/output error
  [1]
  $ qrelioctl getinstances
  ERROR: ioctl cmd 4 failed on device 3: Input/output error
  [1]
  $ qrelioctl getinstances -i si-mac
  ERROR: ioctl cmd 5 failed on device 3: Input/output error
  [1]
